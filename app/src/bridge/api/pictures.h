// The embedded pictures of audio files, through libquillon. Like the tag operations, each
// returns at once, completes on the UI thread and fails at once before TagBridge.init.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "src/bridge/api/tagging_records.h"

namespace sorvella {

// The front cover, or else the first picture; none when the file has no picture.
QCoro::Task<std::optional<QByteArray>> getPictureFromPath(QString path);
// Makes these encoded image bytes the file's only picture. Both writes leave the file whole
// or as it was; a failed one is listed in the outcome with its reason.
QCoro::Task<WriteOutcome> writePictureToPath(QString path, QByteArray bytes);
QCoro::Task<WriteOutcome> removePictureAtPath(QString path);

}  // namespace sorvella
