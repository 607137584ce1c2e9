#include "features/player/play_reporting.h"

namespace sorvella {

QCoro::Task<void> PlayReporting::updateNowPlaying(player::AppState&, qint64) { co_return; }

QCoro::Task<void> PlayReporting::updatePlayPosition(player::AppState&, qint64) { co_return; }

void PlayReporting::currentEntryRepeated(player::AppState&, qint64) {}

// Play counting and Last.fm install their handlers here.
std::shared_ptr<PlayReporting> makePlayReporting(platform::Ref&) { return std::make_shared<PlayReporting>(); }

}  // namespace sorvella
