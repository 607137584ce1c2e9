// What the user is told when a write into audio files left some of them as they were.
#pragma once

#include <QString>

#include "src/bridge/api/tagging_records.h"

namespace sorvella {

// "Could not write Comment into 2 of 10 files: a.mp3 (No space left on device), b.flac
// (Permission denied)." The files by name, at most five of them; `action` says what was
// done to them ("write Comment into") and `total` is the number of files asked for. Empty when
// nothing failed. Every failure, with its whole path, goes to the log as well.
QString fileWriteFailureMessage(const QString& action, const WriteOutcome& outcome,
                                qsizetype total);

}  // namespace sorvella
