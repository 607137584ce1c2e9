// The seam between the audio player and what decodes and plays: the player decides what plays
// and in which order; an engine only opens the item it is handed, optionally keeps the item
// that follows ready for a gapless switch, and reports what happens to them.
//
// Items are numbered by the player; every report names the item it is about, so reports about
// an item that has since been replaced can be told apart. All calls are made, and all signals
// emitted, on the thread the engine lives on (the UI thread), never from inside a call.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace sorvella::platform {

class AudioEngine : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~AudioEngine() override = default;

  // Stops whatever plays and opens `item` at `startMs`, paused or playing. Drops the follower.
  virtual void open(quint64 item, const QUrl& uri, qint64 startMs, bool paused) = 0;
  // Names the item that plays, without a gap, once the open item ends; replaces any earlier one.
  virtual void setNext(quint64 item, const QUrl& uri) = 0;
  virtual void clearNext() = 0;
  virtual void setPaused(bool paused) = 0;
  // Seeks within the open item.
  virtual void seek(qint64 positionMs) = 0;
  // 0..1
  virtual void setVolume(double volume) = 0;
  // Closes everything.
  virtual void stop() = 0;

 signals:
  // `item` became the open item and can play (the follower, after a gapless switch).
  // `durationMs` is negative when the engine does not know it.
  void itemStarted(quint64 item, qint64 durationMs);
  // `item` played to its end.
  void itemEnded(quint64 item);
  // `item` could not be opened or played.
  void itemFailed(quint64 item, const QString& message);
  void positionChanged(qint64 positionMs);
  void durationChanged(qint64 durationMs);
  void bufferingChanged(bool buffering);
};

}  // namespace sorvella::platform
