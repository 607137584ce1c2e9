#include "providers/playback/play_reporting.h"

#include "providers/playback/play_reporter.h"

namespace sorvella {

QCoro::Task<void> PlayReporting::updateNowPlaying(player::AppState&, qint64) { co_return; }

QCoro::Task<void> PlayReporting::updatePlayPosition(player::AppState&, qint64) { co_return; }

void PlayReporting::currentEntryRepeated(player::AppState&, qint64) {}

// Play counting and Last.fm.
std::shared_ptr<PlayReporting> makePlayReporting(platform::Ref& ref) {
  return std::make_shared<LastFmPlayReporting>(ref.container());
}

}  // namespace sorvella
