// Long audio for the tests: the committed fixtures last one second, too short to
// seek in or to outlast a check. A tone of any length is written here as a plain FLAC file
// (8 kHz mono 16-bit, verbatim frames), so no encoder needs to be installed.
#pragma once

#include <QByteArray>
#include <QString>

namespace sorvella::test {

// The bytes of a FLAC file holding a sine tone of `hertz` for `seconds`.
QByteArray toneFlac(int seconds, int hertz = 440);

// Writes toneFlac(seconds) to `path`; throws when it cannot.
void writeToneFlac(const QString& path, int seconds);

}  // namespace sorvella::test
