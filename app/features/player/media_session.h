// The desktop's media controls for the one player: MPRIS 2 on the session bus under
// org.mpris.MediaPlayer2.sorvella. The current entry's media item (title, album, artist,
// genre, cover) and its length are published with the play state, loop, shuffle and volume;
// play, pause, next, previous, seek, volume, shuffle and loop requests from the desktop's media
// keys and applets become the play queue's commands.
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

#include "platform/mpris/mpris_service.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

namespace player {
class AppState;
}

inline const QString kMprisServiceName = QStringLiteral("org.mpris.MediaPlayer2.sorvella");

class PlaybackMediaSession : public QObject {
  Q_OBJECT

 public:
  PlaybackMediaSession(platform::ProviderContainer& container, QString serviceName = kMprisServiceName,
                       QObject* parent = nullptr);
  ~PlaybackMediaSession() override;

  // Takes the name on `bus`; false, with errorString(), when that fails.
  bool start(const QDBusConnection& bus = QDBusConnection::sessionBus());
  QString errorString() const { return service_.errorString(); }
  platform::MprisService& service() { return service_; }

  // What the desktop is shown for the player as it stands now.
  platform::MprisState currentState() const;

 private:
  void refresh();
  void onPosition(qint64 positionMs);

  platform::ProviderContainer& container_;
  player::AppState& appState_;
  platform::MprisService service_;
  platform::Subscription appStateSubscription_;
  qint64 lastPositionMs_ = 0;
  QElapsedTimer sinceLastPosition_;
};

// The media-session service of this desktop: its `start` opens PlaybackMediaSession on the
// session bus for the root container (once; a bus that cannot be reached is logged and
// playback goes on without media keys).
void registerPlaybackMediaSession();

}  // namespace sorvella
