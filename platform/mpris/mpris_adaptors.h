// The two D-Bus interfaces of MprisService. Internal: they only forward to the service.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include "platform/mpris/mpris_service.h"

namespace sorvella::platform::detail {

// Exposes an MprisService on D-Bus through two adaptors, one per interface, which hold no player
// state of their own. Property reads are answered from the service's options, its current state or
// position, or from constants for features that are not offered. Writes and method calls go to the
// service's request methods, which emit signals for the owner; a written value becomes readable
// only once the owner passes it back through setState(). Both adaptors are children of the service
// and share its lifetime.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

 public:
  // Having the service as parent is what attaches the adaptor: an export with ExportAdaptors looks
  // among the object's children. The parent also deletes it, so service_ is a plain non-owning
  // pointer.
  explicit MprisRootAdaptor(MprisService* service)
      : QDBusAbstractAdaptor(service), service_(service) {}

  bool canQuit() const { return false; }
  // Reads the same option that requestRaise() checks, so the advertised ability and the answer to
  // Raise agree.
  bool canRaise() const { return service_->options().canRaise; }
  bool hasTrackList() const { return false; }
  QString identity() const { return service_->options().identity; }
  QString desktopEntry() const { return service_->options().desktopEntry; }
  QStringList supportedUriSchemes() const { return {}; }
  QStringList supportedMimeTypes() const { return {}; }

 public slots:
  void Raise() { service_->requestRaise(); }
  void Quit() {}

 private:
  MprisService* service_;
};

// The getters for going next or previous, playing, pausing and seeking read the same state flags
// that gate the service's request methods, so what a client is told and what gets through change
// together in setState().
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPlay READ canPlay)
  Q_PROPERTY(bool CanPause READ canPause)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ canControl)

 public:
  explicit MprisPlayerAdaptor(MprisService* service)
      : QDBusAbstractAdaptor(service), service_(service) {}

  QString playbackStatus() const { return toString(service_->state().playbackStatus); }
  QString loopStatus() const { return toString(service_->state().loopStatus); }
  void setLoopStatus(const QString& status) { service_->requestLoopStatus(status); }
  double rate() const { return 1.0; }
  void setRate(double) {}  // only normal speed is offered (MinimumRate = MaximumRate = 1)
  bool shuffle() const { return service_->state().shuffle; }
  void setShuffle(bool shuffle) { service_->requestShuffle(shuffle); }
  QVariantMap metadata() const { return service_->metadataMap(); }
  double volume() const { return service_->state().volume; }
  void setVolume(double volume) { service_->requestVolume(volume); }
  // Asks the position source on each read, so the value is current without a setState() call; with
  // no source set it is 0.
  qlonglong position() const { return service_->positionUs(); }
  bool canGoNext() const { return service_->state().canGoNext; }
  bool canGoPrevious() const { return service_->state().canGoPrevious; }
  bool canPlay() const { return service_->state().canPlay; }
  bool canPause() const { return service_->state().canPause; }
  bool canSeek() const { return service_->state().canSeek; }
  bool canControl() const { return true; }

 public slots:
  void Next() { service_->requestNext(); }
  void Previous() { service_->requestPrevious(); }
  void Pause() { service_->requestPause(); }
  void PlayPause() { service_->requestPlayPause(); }
  void Stop() { service_->requestStop(); }
  void Play() { service_->requestPlay(); }
  void Seek(qlonglong Offset) { service_->requestSeekBy(Offset); }
  // Passes on the bare path text, because the service compares it with the encoded path of the
  // current entry.
  void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    service_->requestSetPosition(TrackId.path(), Position);
  }
  void OpenUri(const QString&) {}  // no addresses are opened from outside (no schemes offered)

 signals:
  // Emitted from outside the class by notifySeeked(), which finds this adaptor among the service's
  // children.
  void Seeked(qlonglong Position);

 private:
  MprisService* service_;
};

}  // namespace sorvella::platform::detail
