// `AlbumPlayback`: what album tiles start in the play queue.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

namespace sorvella {

class AlbumPlayback : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit AlbumPlayback(QObject* parent = nullptr) : QObject(parent) {}

  // Replaces the play queue with the album of the album's first track, as the catalogue holds
  // it now, and plays from its first track; nothing for an album without tracks.
  Q_INVOKABLE void playFromFirstTrack(const QVariant& album) const;
};

}  // namespace sorvella
