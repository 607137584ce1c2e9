// The embedded pictures of audio files, through libquillon. Like the tag operations, each
// returns at once, completes on the UI thread and fails at once before TagBridge.init.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace sorvella {

// The front cover, or else the first picture; none when the file has no picture.
QCoro::Task<std::optional<QByteArray>> getPictureFromPath(QString path);
// Makes these encoded image bytes the file's only picture.
QCoro::Task<bool> writePictureToPath(QString path, QByteArray bytes);
QCoro::Task<bool> removePictureAtPath(QString path);

}  // namespace sorvella
