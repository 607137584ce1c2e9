/*
 * Supplies track rows with playback state and catalogue data, and plays or pauses from them. Two
 * subscriptions made in the constructor keep the current track, the playing flag and a catalogue
 * revision up to date and emit the matching signals. Track details are not cached: each call to
 * track reads the catalogue anew.
 */
#include "features/shared/track_row_state.h"

#include "core/log.h"
#include "db/track_display.h"
#include "db/track_ratings.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/tracks.h"

namespace sorvella {

namespace {

// The part of the player state that rows depend on, compared as one value.
struct Playback {
  std::optional<qint64> currentTrackId;
  bool playing = false;
  bool operator==(const Playback&) const = default;
};

}  // namespace

TrackRowState::TrackRowState(QObject* parent) : TrackRowState(nullptr, parent) {}

TrackRowState::TrackRowState(platform::ProviderContainer* container, QObject* parent)
    : QObject(parent), container_(platform::containerForQml(container)) {
  // Without a container nothing is subscribed, no row is live, and the methods below return empty
  // results or do nothing.
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral("TrackRowState: no provider container");
    return;
  }
  playbackSub_ = container_->listenSelect(
      appStateProvider,
      [](const sorvella::AppState& s) {
        return Playback{s.currentTrack ? std::optional<qint64>(s.currentTrack->id) : std::nullopt,
                        s.isPlaying};
      },
      [this](const auto&, const Playback& next) {
        currentTrackId_ = next.currentTrackId;
        playing_ = next.playing;
        emit playbackChanged();
      },
      true);
  catalogueSub_ = container_->listen(
      tracksProvider,
      [this](const auto&, const platform::AsyncValue<TracksState>& v) {
        // Values without data are skipped, so neither the revision nor the signal moves for them.
        // The revision rises before the signal, so handlers read the new number.
        if (!v.hasData()) return;
        ++catalogueRevision_;
        emit catalogueChanged();
      },
      true);
}

TrackRowState::~TrackRowState() = default;

bool TrackRowState::isLive(qint64 trackId) const {
  // With no current track the optional is empty and equals no id. With track 7 current, isLive(7)
  // is true while playing and false when paused.
  return playing_ && currentTrackId_ == trackId;
}

QVariantMap TrackRowState::track(qint64 trackId) const {
  if (!container_) return {};
  const auto catalogue = container_->read(tracksProvider);
  if (!catalogue.hasData()) return {};
  const Track* t = catalogue.value()->tracksById.find(trackId);
  if (!t) return {};
  // An unrated track gives an invalid QVariant, as a missing track number does, which QML can tell
  // apart from 0.
  const auto stars = TrackRatings::scaledRating(*t);
  return {{QStringLiteral("id"), t->id},
          {QStringLiteral("title"), t->title.text()},
          {QStringLiteral("artist"), t->artist.text()},
          {QStringLiteral("trackNumber"), t->trackNumber ? QVariant(*t->trackNumber) : QVariant()},
          {QStringLiteral("duration"), TrackDisplay::formatDuration(*t)},
          {QStringLiteral("stars"), stars ? QVariant(*stars) : QVariant()},
          {QStringLiteral("location"), int(t->location)},
          {QStringLiteral("path"), t->path.text()}};
}

void TrackRowState::play(const QVariantList& trackIds, int index) {
  if (!container_) return;
  const auto catalogue = container_->read(tracksProvider);
  if (!catalogue.hasData()) return;
  std::vector<Track> tracks;
  int start = 0;
  for (int i = 0; i < trackIds.size(); ++i) {
    if (const Track* t = catalogue.value()->tracksById.find(trackIds[i].toLongLong())) {
      // Ids missing from the catalogue are dropped, so the row index has to be turned into a
      // position among the tracks kept. For ids 10, 11, 12 with index 2 and 11 missing, `start`
      // becomes 1. If the clicked track itself is missing, `start` stays 0 and playback begins
      // with the first track kept.
      if (i == index) start = int(tracks.size());
      tracks.push_back(*t);
    }
  }
  // When none of the ids is found, the queue is left as it is.
  if (tracks.empty()) return;
  platform::runDetached(container_->notifier(appStateProvider).setTracks(std::move(tracks), start),
                        QStringLiteral("Playing a track row"));
}

void TrackRowState::pause() {
  if (container_)
    platform::runDetached(container_->notifier(appStateProvider).pause(),
                          QStringLiteral("Pausing"));
}

}  // namespace sorvella
