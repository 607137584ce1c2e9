/*
 * Gives the reporting calls default bodies that do nothing, so a subclass overrides just those it
 * needs.
 */
#include "providers/playback/play_reporting.h"

namespace sorvella {

QCoro::Task<void> PlayReporting::updateNowPlaying(player::AppState&, qint64) { co_return; }

QCoro::Task<void> PlayReporting::updatePlayPosition(player::AppState&, qint64) { co_return; }

void PlayReporting::currentEntryRepeated(player::AppState&, qint64) {}

}  // namespace sorvella
