#include "providers/playback/app_state_notifier.h"

#include "providers/playback/play_reporter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/log.h"
#include "platform/channels/crash_reports.h"
#include "providers/lookups.h"
#include "providers/playback/play_reporter.h"
#include "providers/playback/play_state_persistence.h"
#include "providers/playback/playback_failure.h"
#include "providers/playback/player.h"
#include "providers/tracks.h"

// GCC 12 may destroy a temporary of a full-expression that holds a co_await twice: the tasks
// below are made in statements of their own, and awaited as named values.

namespace sorvella::player {

using platform::AudioEntry;
using platform::AudioPlayer;
using platform::ColumnValue;

AppState::AppState() = default;

AppState::~AppState() {
  for (auto& c : connections_) QObject::disconnect(c);
}

sorvella::AppState AppState::build(platform::Ref& ref) {
  container_ = &ref.container();
  player_ = ref.read(playerProvider);
  reporting_ = ref.read(playReportingProvider);
  artLookup_ = ref.read(trackArtLookupProvider);
  subscribe();
  ref.onDispose([this] {
    for (auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
  });
  sorvella::AppState initial;
  initial.isPlaying = player_->playing();
  return initial;
}

// --- subscriptions -----------------------------------------------------------------------------

void AppState::subscribe() {
  for (auto& c : connections_) QObject::disconnect(c);
  connections_.clear();
  AudioPlayer* p = player_.get();
  // Each stream delivers the player's current value first; sequence and sequence state have
  // none before the first source.
  latestPlaying_ = p->playing();
  latestSequenceState_ = p->sequenceState();
  lastPositionSecond_ = p->position() / 1000;

  // 1. Sequence, 2. sequence state, 3. player state, 4. position, 5. now playing (fed by the
  // sequence-state and player-state handlers, after their own work).
  connections_.push_back(QObject::connect(p, &AudioPlayer::sequenceChanged, p,
                                          [this](const QList<AudioEntry>& s) { onSequence(s); }));
  connections_.push_back(
      QObject::connect(p, &AudioPlayer::sequenceStateChanged, p,
                       [this](const platform::SequenceState& s) { onSequenceState(s); }));
  connections_.push_back(
      QObject::connect(p, &AudioPlayer::stateChanged, p,
                       [this](const platform::PlayerState& s) { onPlayerState(s); }));
  connections_.push_back(
      QObject::connect(p, &AudioPlayer::positionChanged, p, [this](qint64 ms) { onPosition(ms); }));
  connections_.push_back(QObject::connect(p, &AudioPlayer::currentEntryRepeated, p,
                                          [this](const AudioEntry& e) { onRepeated(e); }));
  // A track that the player advanced to, or that stopped while playing, and could not be
  // played: the user is told, not left with silence.
  connections_.push_back(
      QObject::connect(p, &AudioPlayer::errorOccurred, p, [this](const QString& message) {
        container_->notifier(playbackFailureProvider).report(message);
      }));
}

void AppState::onSequence(const QList<AudioEntry>& sequence) {
  QList<qint64> ids;
  ids.reserve(sequence.size());
  for (const AudioEntry& e : sequence) {
    if (const auto id = parseTrackId(e.tag)) ids << *id;
  }
  const auto catalogue = container_->read(tracksProvider);
  const TrackMap byId = catalogue.value() ? catalogue.value()->tracksById : TrackMap();
  std::vector<Track> queue;
  queue.reserve(size_t(ids.size()));
  for (qint64 id : ids) {
    if (const Track* t = byId.find(id)) queue.push_back(*t);
  }

  // Media items of entries that left the queue go, unless a command is about to hand them in.
  QSet<QString> present;
  present.reserve(sequence.size());
  for (const AudioEntry& e : sequence) present.insert(e.id);
  for (auto it = mediaItems_.begin(); it != mediaItems_.end();) {
    if (!present.contains(it.key()) && !pendingEntries_.contains(it.key()))
      it = mediaItems_.erase(it);
    else
      ++it;
  }

  sorvella::AppState next = state();
  next.queue = std::move(queue);
  // The record's playlist follows the entries the player holds, edits included.
  next.playlist = sequence;
  setState(std::move(next));
  platform::runDetached(updateCurrentTrack(), QStringLiteral("Updating the current track"));
  platform::runDetached(writeQueueTrackIds(ids), QStringLiteral("Writing the play queue"));
  // The position the first source was loaded at was held back (see onPosition): it is stored
  // now, but not reported as a position reached by playing.
  if (!positionWritten_) {
    positionWritten_ = true;
    platform::runDetached(updatePlayPosition(false), QStringLiteral("Writing the play position"));
  }
}

void AppState::onSequenceState(const platform::SequenceState& sequenceState) {
  platform::runDetached(updateCurrentTrack(), QStringLiteral("Updating the current track"));
  latestSequenceState_ = sequenceState;
  updateNowPlayingFromLatest();
}

void AppState::onPlayerState(const platform::PlayerState& playerState) {
  if (state().isPlaying != playerState.playing) {
    sorvella::AppState next = state();
    next.isPlaying = playerState.playing;
    setState(std::move(next));
  }
  if (latestPlaying_ == playerState.playing) return;
  latestPlaying_ = playerState.playing;
  updateNowPlayingFromLatest();
}

void AppState::onPosition(qint64 positionMs) {
  const qint64 second = positionMs / 1000;
  if (lastPositionSecond_ == second) return;
  lastPositionSecond_ = second;
  // Before the first source the position speaks of nothing stored (and a load under way
  // shows its start position early): writing it would overwrite the row the restore reads.
  if (!player_->hasSource()) return;
  positionWritten_ = true;
  platform::runDetached(updatePlayPosition(true), QStringLiteral("Writing the play position"));
}

void AppState::onRepeated(const AudioEntry& entry) {
  if (const auto id = parseTrackId(entry.tag)) reporting_->currentEntryRepeated(*this, *id);
}

void AppState::updateNowPlayingFromLatest() {
  if (!latestSequenceState_ || !latestPlaying_ || !*latestPlaying_) return;
  const auto entry = latestSequenceState_->currentEntry();
  if (!entry) return;
  const auto id = parseTrackId(entry->tag);
  if (!id) return;
  platform::runDetached(reporting_->updateNowPlaying(*this, *id),
                        QStringLiteral("Reporting now playing"));
}

QCoro::Task<void> AppState::updateCurrentTrack() {
  const std::weak_ptr<bool> alive = alive_;
  const quint64 generation = ++currentTrackGeneration_;
  const std::optional<Track> track = co_await currentPlayingTrack();
  // Events can finish out of order: only the latest one sets the current track.
  if (alive.expired() || generation != currentTrackGeneration_) co_return;
  sorvella::AppState next = state();
  next.currentTrack = track;
  next.currentTrackStartTime = QDateTime::currentDateTime();
  setState(std::move(next));
  PlayStatePersistenceCompanion change;
  change.currentTrackId = track ? ColumnValue<qint64>(track->id) : ColumnValue<qint64>::null();
  auto write = persistence().updateValue(std::move(change));
  co_await std::move(write);
}

QCoro::Task<void> AppState::updatePlayPosition(bool report) {
  const std::weak_ptr<bool> alive = alive_;
  const qint64 seconds = player_->position() / 1000;
  PlayStatePersistenceCompanion change;
  change.currentTrackPosition = seconds;
  auto write = persistence().updateValue(std::move(change));
  co_await std::move(write);
  if (alive.expired() || !report) co_return;
  co_await reporting_->updatePlayPosition(*this, seconds);
}

QCoro::Task<void> AppState::writeQueueTrackIds(QList<qint64> ids) {
  PlayStatePersistenceCompanion change;
  change.queueTrackIds = encodeQueueTrackIds(ids);
  auto write = persistence().updateValue(std::move(change));
  co_await std::move(write);
}

PlayStatePersistence& AppState::persistence() {
  return container_->notifier(playStatePersistenceProvider);
}

QCoro::Task<std::optional<Track>> AppState::currentPlayingTrack() {
  const auto sequenceState = player_->sequenceState();
  if (!sequenceState || sequenceState->sequence.isEmpty()) co_return std::nullopt;
  const auto entry = sequenceState->currentEntry();
  if (!entry) co_return std::nullopt;
  const auto id = parseTrackId(entry->tag);
  if (!id) co_return std::nullopt;
  const auto member = singleTrackProvider(*id);
  auto read = container_->readFuture(member);
  co_return co_await std::move(read);
}

std::optional<MediaItem> AppState::mediaItem(const QString& entryId) const {
  const auto it = mediaItems_.constFind(entryId);
  if (it == mediaItems_.cend()) return std::nullopt;
  return *it;
}

void AppState::setLastScrobbledTrackId(std::optional<qint64> trackId) {
  if (state().lastScrobbledTrackId == trackId) return;
  sorvella::AppState next = state();
  next.lastScrobbledTrackId = trackId;
  setState(std::move(next));
}

// --- filling the queue -------------------------------------------------------------------------

QCoro::Task<std::vector<QueueEntry>> AppState::buildEntries(std::vector<Track> tracks) {
  std::vector<QueueEntry> entries;
  entries.reserve(tracks.size());
  // One after another: each media item (and its cover lookup) is waited for in turn.
  const TrackArtLookup lookup = artLookup_;
  for (Track& t : tracks) {
    auto entry = trackToAudioSource(std::move(t), lookup);
    entries.push_back(co_await std::move(entry));
  }
  co_return entries;
}

namespace {
struct PendingEntries {
  QHash<QString, int>& pending;
  QStringList ids;
  PendingEntries(QHash<QString, int>& p, const std::vector<QueueEntry>& entries) : pending(p) {
    ids.reserve(qsizetype(entries.size()));
    for (const auto& e : entries) {
      ids << e.entry.id;
      ++pending[e.entry.id];
    }
  }
  ~PendingEntries() {
    for (const QString& id : ids) {
      auto it = pending.find(id);
      if (it != pending.end() && --*it <= 0) pending.erase(it);
    }
  }
};
}  // namespace

QCoro::Task<void> AppState::setTracks(std::vector<Track> tracks, int initialIndex,
                                      std::optional<int> seekPosition, bool startPlayback) {
  const std::weak_ptr<bool> alive = alive_;
  const quint64 generation = ++setTracksGeneration_;
  std::vector<QueueEntry> built = co_await buildEntries(std::move(tracks));
  if (alive.expired() || generation != setTracksGeneration_) co_return;

  QList<AudioEntry> entries;
  entries.reserve(qsizetype(built.size()));
  for (auto& e : built) {
    mediaItems_.insert(e.entry.id, e.item);
    entries << e.entry;
  }
  const PendingEntries pending(pendingEntries_, built);

  sorvella::AppState next = state();
  next.playlist = entries;
  setState(std::move(next));

  const auto player = player_;
  try {
    auto load = player->setAudioSource(
        entries, initialIndex, seekPosition ? qint64(std::max(0, *seekPosition)) * 1000 : 0);
    co_await std::move(load);
  } catch (const platform::AudioLoadInterrupted&) {
    if (alive.expired()) throw;
    // Replaced by a newer command of ours: that one carries on.
    if (generation != setTracksGeneration_) co_return;
    syncPlaylistWithPlayer();
    throw;
  } catch (...) {
    if (!alive.expired()) {
      syncPlaylistWithPlayer();
      container_->notifier(playbackFailureProvider).report(describeError(std::current_exception()));
    }
    throw;
  }
  if (alive.expired() || generation != setTracksGeneration_) co_return;
  if (startPlayback) player->play();
}

void AppState::syncPlaylistWithPlayer() {
  // A failed load left the player's queue as it was: so is the record's.
  sorvella::AppState next = state();
  next.playlist = player_->sequence();
  setState(std::move(next));
}

QCoro::Task<void> AppState::playAlbum(Album album) {
  platform::runDetached(setTracks(album.tracks.toVector()), QStringLiteral("Playing an album"));
  co_return;
}

QCoro::Task<void> AppState::playAlbumFromTrack(Track track) {
  const auto member = albumProvider(track.id);
  auto read = container_->readFuture(member);
  const Album album = co_await std::move(read);
  platform::runDetached(setTracks(album.tracks.toVector()), QStringLiteral("Playing an album"));
}

QCoro::Task<void> AppState::insertTracks(std::vector<Track> tracks, TrackInsertion insertion) {
  if (!state().playlist) {
    co_await setTracks(std::move(tracks));
    co_return;
  }
  const std::weak_ptr<bool> alive = alive_;
  std::vector<QueueEntry> built = co_await buildEntries(std::move(tracks));
  if (alive.expired()) co_return;
  QList<AudioEntry> entries;
  entries.reserve(qsizetype(built.size()));
  for (auto& e : built) {
    mediaItems_.insert(e.entry.id, e.item);
    entries << e.entry;
  }
  const PendingEntries pending(pendingEntries_, built);
  // The place is taken once the entries exist, so that edits made meanwhile count.
  int index = 0;
  if (insertion == TrackInsertion::atCurrentIndex) {
    const auto current = player_->currentIndex();
    index = current && sequenceLength() > 0 ? *current + 1 : 0;
  } else {
    index = sequenceLength();
  }
  player_->insertEntries(index, entries);
}

// --- queue edits -------------------------------------------------------------------------------

int AppState::sequenceLength() const {
  const auto sequence = player_->sequence();
  return sequence ? int(sequence->size()) : 0;
}

int AppState::indexOfEntry(const QString& entryId) const {
  const auto sequence = player_->sequence();
  if (!sequence || entryId.isEmpty()) return -1;
  for (qsizetype i = 0; i < sequence->size(); ++i) {
    if (sequence->at(i).id == entryId) return int(i);
  }
  return -1;
}

QCoro::Task<void> AppState::playIndexInQueue(int index) {
  if (index < 0 || index >= sequenceLength()) co_return;
  const auto player = player_;
  co_await player->seek(0, index);
  player->play();
}

QCoro::Task<void> AppState::swapQueuePositions(int oldIndex, int newIndex) {
  if (!state().playlist) co_return;
  player_->moveEntryToGap(oldIndex, newIndex);
  co_return;
}

QCoro::Task<void> AppState::removeItemFromQueue(int index) {
  if (!state().playlist) co_return;
  // A queue emptied entry by entry is the empty playlist "Clear Queue" leaves: paused, so that
  // what is inserted next waits to be played.
  if (player_->removeEntry(index) && sequenceLength() == 0) player_->pause();
  co_return;
}

QCoro::Task<void> AppState::clearQueue() {
  if (state().playlist) player_->clear();
  player_->pause();
  co_return;
}

QCoro::Task<void> AppState::playEntryInQueue(QString entryId) {
  const int index = indexOfEntry(entryId);
  if (index >= 0) co_await playIndexInQueue(index);
}

QCoro::Task<void> AppState::removeEntryFromQueue(QString entryId) {
  const int index = indexOfEntry(entryId);
  if (index >= 0) co_await removeItemFromQueue(index);
}

QCoro::Task<void> AppState::moveEntryInQueue(QString entryId, QString beforeEntryId) {
  const int from = indexOfEntry(entryId);
  if (from < 0) co_return;
  int gap = sequenceLength();
  if (!beforeEntryId.isEmpty()) {
    gap = indexOfEntry(beforeEntryId);
    if (gap < 0) co_return;
  }
  co_await swapQueuePositions(from, gap);
}

// --- transport ---------------------------------------------------------------------------------

QCoro::Task<void> AppState::pause() {
  player_->pause();
  co_return;
}

QCoro::Task<void> AppState::seekToNext() {
  const auto player = player_;
  co_await player->seekToNext();
}

QCoro::Task<void> AppState::seekToPrevious() {
  const auto player = player_;
  co_await player->seekToPrevious();
}

QCoro::Task<void> AppState::seekToPosition(double fraction) {
  if (std::isnan(fraction)) co_return;
  const auto duration = player_->duration();
  if (!duration) co_return;
  const qint64 seconds = *duration / 1000;
  const qint64 target = qint64(std::trunc(double(seconds) * std::clamp(fraction, 0.0, 1.0)));
  const auto player = player_;
  co_await player->seek(target * 1000);
}

// --- restore and reloads -----------------------------------------------------------------------

QCoro::Task<void> AppState::restorePersistedState() {
  const std::weak_ptr<bool> alive = alive_;
  const quint64 generation = setTracksGeneration_;
  const PlayStatePersistenceData row =
      co_await container_->readFuture(playStatePersistenceProvider);
  const QList<qint64> ids = decodeQueueTrackIds(row.queueTrackIds);
  if (ids.isEmpty() || alive.expired()) co_return;
  const auto member = tracksByIdProvider(TrackIdList{ids});
  auto read = container_->readFuture(member);
  std::vector<Track> tracks = co_await std::move(read);
  // Nothing of the stored queue is left: the row stays as it is.
  if (tracks.empty() || alive.expired()) co_return;
  // A queue chosen while the row was read is newer than the stored one.
  if (generation != setTracksGeneration_ || player_->hasSource()) co_return;
  int initialIndex = 0;
  if (row.currentTrackId) {
    const auto it = std::find_if(tracks.begin(), tracks.end(),
                                 [&](const Track& t) { return t.id == *row.currentTrackId; });
    if (it != tracks.end()) initialIndex = int(it - tracks.begin());
  }
  std::optional<int> position;
  if (row.currentTrackPosition)
    position =
        int(std::clamp<qint64>(*row.currentTrackPosition, 0, std::numeric_limits<int>::max()));
  const Track restored = tracks[size_t(initialIndex)];
  // A track played to its end keeps its last whole second, which may be its very end (a track
  // of whole seconds): opened there it has nothing left to play and its opening fails, losing
  // the queue. A track kept within its last second comes back at its start.
  if (position && restored.duration && *restored.duration > 0 &&
      double(*position) + 1.0 > *restored.duration) {
    position = 0;
  }
  co_await setTracks(std::move(tracks), initialIndex, position, false);
  // A queue restored inside or past the scrobble window was scrobbled by the run that played
  // it there; playing on from here is the same listen and must not be scrobbled again.
  if (position && !alive.expired() &&
      PlayReporter::reachedScrobbleWindow(*position, restored.duration)) {
    setLastScrobbledTrackId(restored.id);
  }
}

}  // namespace sorvella::player
