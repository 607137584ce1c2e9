// `AppState`, the notifier of `appStateProvider`: the one play queue and every command that
// fills, edits or steers it. Its value is the shared record `sorvella::AppState`; the notifier
// mirrors the player's events into it through five subscriptions opened when it is built
// (sequence, sequence state, player state, position in whole seconds, now playing), and
// writes the queue, the current track and the position into the play-state row as they change.
//
// Indices of the queue commands count entries in queue order, as the player holds them. Queue
// views address entries by their entry id instead (the *Entry commands), since a view's rows
// leave out entries whose track is no longer in the catalogue.
//
// Nothing is written to the play-state row before the player has had its first source, so the
// start-up restore always reads the row as the last run left it.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "db/tables/tracks_table.h"
#include "providers/playback/media_item.h"
#include "providers/playback/play_reporting.h"
#include "providers/playback/track_insertion.h"
#include "platform/audio/audio_player.h"
#include "platform/reactive/reactive.h"
#include "state/album.h"
#include "state/app_state_record.h"

namespace sorvella {

class PlayStatePersistence;

namespace player {

class AppState : public platform::Notifier<sorvella::AppState> {
 public:
  AppState();
  ~AppState() override;

  sorvella::AppState build(platform::Ref& ref) override;

  // --- filling the queue -----------------------------------------------------------------------
  // Replaces the queue by `tracks`, loads entry `initialIndex` at `seekPosition` seconds (the
  // start when none) and plays once loaded when `startPlayback`. When another setTracks starts
  // before this one has handed its queue to the player, the later one wins and this one
  // completes without changing anything. Failures of the player reach the returned task.
  QCoro::Task<void> setTracks(std::vector<Track> tracks, int initialIndex = 0,
                              std::optional<int> seekPosition = std::nullopt, bool startPlayback = true);
  // Starts setTracks with the album's tracks, without waiting for it.
  QCoro::Task<void> playAlbum(Album album);
  // The whole album holding `track`, from its first track; starts setTracks without waiting.
  QCoro::Task<void> playAlbumFromTrack(Track track);
  // With no queue yet this is setTracks(tracks); otherwise the tracks go after the current
  // entry or after the last one, without changing what plays.
  QCoro::Task<void> insertTracks(std::vector<Track> tracks, TrackInsertion insertion);

  // --- queue edits by index (out-of-range indices are ignored) --------------------------------
  QCoro::Task<void> playIndexInQueue(int index);
  // `newIndex` counts the gaps of the list before the move (0 before the first entry, the
  // length after the last), as a drop reports it.
  QCoro::Task<void> swapQueuePositions(int oldIndex, int newIndex);
  QCoro::Task<void> removeItemFromQueue(int index);
  // Empties the queue, then pauses.
  QCoro::Task<void> clearQueue();

  // --- queue edits by entry id (unknown ids are ignored) ---------------------------------------
  QCoro::Task<void> playEntryInQueue(QString entryId);
  QCoro::Task<void> removeEntryFromQueue(QString entryId);
  // Moves the entry in front of `beforeEntryId`, or after the last entry when that is empty.
  QCoro::Task<void> moveEntryInQueue(QString entryId, QString beforeEntryId);

  // --- transport -------------------------------------------------------------------------------
  QCoro::Task<void> pause();
  QCoro::Task<void> seekToNext();
  QCoro::Task<void> seekToPrevious();
  // To the whole seconds of (duration x fraction clamped to 0..1) within the current entry;
  // nothing without a known duration, or for a fraction that is not a number.
  QCoro::Task<void> seekToPosition(double fraction);

  // The stored queue, loaded paused at the stored entry and position. Stops when nothing of
  // it is left in the catalogue, and when another queue was chosen while it read the row.
  QCoro::Task<void> restorePersistedState();

  std::shared_ptr<platform::AudioPlayer> player() const { return player_; }

  // --- for play counting, Last.fm and the media session ---------------------------------------
  // The catalogue track of the player's current entry, or none.
  QCoro::Task<std::optional<Track>> currentPlayingTrack();
  // The media item of an entry of the queue, or none.
  std::optional<MediaItem> mediaItem(const QString& entryId) const;
  void setLastScrobbledTrackId(std::optional<qint64> trackId);

 private:
  void subscribe();
  void onSequence(const QList<platform::AudioEntry>& sequence);
  void onSequenceState(const platform::SequenceState& sequenceState);
  void onPlayerState(const platform::PlayerState& playerState);
  void onPosition(qint64 positionMs);
  void onRepeated(const platform::AudioEntry& entry);
  void updateNowPlayingFromLatest();

  QCoro::Task<void> updateCurrentTrack();
  QCoro::Task<void> updatePlayPosition(bool report);
  QCoro::Task<void> writeQueueTrackIds(QList<qint64> ids);
  QCoro::Task<std::vector<QueueEntry>> buildEntries(std::vector<Track> tracks);
  PlayStatePersistence& persistence();
  int indexOfEntry(const QString& entryId) const;
  int sequenceLength() const;
  void syncPlaylistWithPlayer();

  platform::ProviderContainer* container_ = nullptr;
  std::shared_ptr<platform::AudioPlayer> player_;
  std::shared_ptr<PlayReporting> reporting_;
  TrackArtLookup artLookup_;
  std::vector<QMetaObject::Connection> connections_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // Media items by entry id, for the entries of the queue and those about to join it.
  QHash<QString, MediaItem> mediaItems_;
  QHash<QString, int> pendingEntries_;

  quint64 setTracksGeneration_ = 0;
  quint64 currentTrackGeneration_ = 0;
  std::optional<qint64> lastPositionSecond_;
  bool positionWritten_ = false;
  // The latest values that the now-playing subscription combines.
  std::optional<platform::SequenceState> latestSequenceState_;
  std::optional<bool> latestPlaying_;
};

}  // namespace player

inline const auto appStateProvider = platform::NotifierProvider<player::AppState>::keepAlive("appStateProvider");

}  // namespace sorvella
