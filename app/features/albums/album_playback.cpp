/*
 * Unwraps the QVariant that QML passes into an Album and hands its first track to the app state
 * notifier as a detached task; without a container, an Album or a track it does nothing.
 */
#include "features/albums/album_playback.h"

#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "providers/playback/app_state_notifier.h"
#include "state/album.h"

namespace sorvella {

void AlbumPlayback::playFromFirstTrack(const QVariant& album) const {
  platform::ProviderContainer* container = platform::containerForQml();
  if (!container || !album.canConvert<Album>()) return;
  const Album a = album.value<Album>();
  if (a.tracks.isEmpty()) return;
  platform::runDetached(container->notifier(appStateProvider).playAlbumFromTrack(a.tracks.front()),
                        QStringLiteral("Playing an album"));
}

}  // namespace sorvella
