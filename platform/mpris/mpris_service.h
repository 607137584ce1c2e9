// A media player on the D-Bus session bus, as desktops expect it (MPRIS 2): the object
// /org/mpris/MediaPlayer2 with the interfaces org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player, under a service name the caller chooses.
//
// The service knows nothing of any player: the caller hands it what to show as an MprisState
// (PropertiesChanged goes out for exactly what changed) and turns the *Requested signals into
// commands. Requests that the state says cannot be met (CanGoNext false, and so on) are dropped
// here, as the MPRIS rules say, so the caller sees only requests it can act on.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace sorvella::platform {

enum class MprisPlaybackStatus { Playing, Paused, Stopped };
enum class MprisLoopStatus { None, Track, Playlist };

struct MprisMetadata {
  // Identifies the current entry; any text (it is encoded into an object path).
  QString trackId;
  QString title;
  QString album;
  QStringList artists;
  QStringList genres;
  // A file:// address of the cover image, or empty.
  QUrl artUrl;
  // Microseconds; none while unknown.
  std::optional<qint64> lengthUs;
  friend bool operator==(const MprisMetadata&, const MprisMetadata&) = default;
};

struct MprisState {
  // None: nothing is loaded.
  std::optional<MprisMetadata> metadata;
  MprisPlaybackStatus playbackStatus = MprisPlaybackStatus::Stopped;
  MprisLoopStatus loopStatus = MprisLoopStatus::None;
  bool shuffle = false;
  // 0..1
  double volume = 1.0;
  bool canGoNext = false;
  bool canGoPrevious = false;
  bool canPlay = false;
  bool canPause = false;
  bool canSeek = false;
  friend bool operator==(const MprisState&, const MprisState&) = default;
};

class MprisService : public QObject {
  Q_OBJECT

 public:
  struct Options {
    // For example "org.mpris.MediaPlayer2.myplayer".
    QString serviceName;
    // The player's name as people read it.
    QString identity;
    // The base name of the program's .desktop file, or empty.
    QString desktopEntry;
    // Whether Raise() is answered (by raiseRequested).
    bool canRaise = false;
  };

  explicit MprisService(Options options, QObject* parent = nullptr);
  ~MprisService() override;

  // Exports the object and takes the service name on `connection`. False, with errorString(),
  // when either fails (no bus, the name is taken).
  bool start(const QDBusConnection& connection = QDBusConnection::sessionBus());
  // Gives the name up and withdraws the object.
  void stop();
  bool isRunning() const { return running_; }
  QString errorString() const { return error_; }

  const MprisState& state() const { return state_; }
  void setState(const MprisState& state);
  // The play position in microseconds, read whenever a client asks for Position (position
  // changes are not announced, as MPRIS asks: clients extrapolate from PlaybackStatus).
  void setPositionSource(std::function<qint64()> source) { positionSource_ = std::move(source); }
  qint64 positionUs() const { return positionSource_ ? positionSource_() : 0; }
  // Announces a jump of the position (a seek, or a restart of the entry) with Seeked.
  void notifySeeked(qint64 positionUs);

  // The object path under which `trackId` is published as mpris:trackid.
  static QString trackObjectPath(const QString& trackId);
  const Options& options() const { return options_; }

  // --- called by the D-Bus adaptors ----------------------------------------------------------
  QVariantMap metadataMap() const;
  void requestPlay();
  void requestPause();
  void requestPlayPause();
  void requestStop();
  void requestNext();
  void requestPrevious();
  void requestSeekBy(qint64 offsetUs);
  void requestSetPosition(const QString& trackPath, qint64 positionUs);
  void requestLoopStatus(const QString& status);
  void requestShuffle(bool shuffle);
  void requestVolume(double volume);
  void requestRaise();

 signals:
  void playRequested();
  void pauseRequested();
  void playPauseRequested();
  void stopRequested();
  void nextRequested();
  void previousRequested();
  // An absolute position in the current entry, in microseconds (Seek offsets are resolved).
  void seekRequested(qint64 positionUs);
  void loopStatusRequested(sorvella::platform::MprisLoopStatus status);
  void shuffleRequested(bool shuffle);
  void volumeRequested(double volume);
  void raiseRequested();

 private:
  void emitChanged(const QString& interface, const QVariantMap& changed);

  Options options_;
  MprisState state_;
  std::function<qint64()> positionSource_;
  std::optional<QDBusConnection> connection_;
  bool running_ = false;
  QString error_;
};

QString toString(MprisPlaybackStatus status);
QString toString(MprisLoopStatus status);

}  // namespace sorvella::platform
