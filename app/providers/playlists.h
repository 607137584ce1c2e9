// The collections in memory and every command that changes them: the kept-alive
// `playlistsProvider`, whose value holds each collection with its tracks in title order, and
// its notifier `Playlists`, the only writer of `playlists` and `playlists_tracks`.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "db/db_provider.h"
#include "platform/reactive/reactive.h"
#include "state/playlist_with_tracks.h"
#include "state/tracks_state.h"

class QTimer;

namespace sorvella {

// Collection id to collection, iterating in the load's order (by title, NOCASE). Copies share
// one immutable block.
class PlaylistsMap {
 public:
  PlaylistsMap() = default;
  // `items` in their order; a later item whose id is already present is dropped.
  explicit PlaylistsMap(std::vector<PlaylistWithTracks> items);

  qsizetype size() const { return data_ ? qsizetype(data_->items.size()) : 0; }
  bool isEmpty() const { return size() == 0; }
  const PlaylistWithTracks* find(qint64 id) const;
  std::optional<PlaylistWithTracks> value(qint64 id) const;
  const PlaylistWithTracks& at(qsizetype index) const { return data_->items[size_t(index)]; }
  QList<qint64> keys() const;
  std::vector<PlaylistWithTracks>::const_iterator begin() const;
  std::vector<PlaylistWithTracks>::const_iterator end() const;

  bool isSameAs(const PlaylistsMap& o) const { return data_ == o.data_; }
  bool operator==(const PlaylistsMap& o) const;

 private:
  struct Data {
    std::vector<PlaylistWithTracks> items;
    QHash<qint64, qsizetype> index;
  };
  std::shared_ptr<const Data> data_;
};

// A picture that a collection may not hold.
class PlaylistImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An M3U file that cannot be imported: unreadable, or not UTF-8 text.
class PlaylistImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Playlists : public platform::AsyncNotifier<PlaylistsMap> {
 public:
  Playlists();
  ~Playlists() override;

  // Every collection with its tracks: the collections and their memberships are read on the
  // database worker and assembled there with the tracks of the loaded catalogue. Loaded again
  // whenever the catalogue's state changes; a load that a newer one superseded stops early.
  QCoro::Task<PlaylistsMap> build(platform::Ref& ref) override;

  // Each command writes in one transaction and then reloads the collections without waiting for
  // the reload; reloads that commands ask for in quick succession (a title typed key by key) are
  // gathered, at most one starting per kReloadGapMs.

  // A new collection of these tracks in this order, named `name` or "Collection n+1" with n
  // the number of collections loaded now; returns its id.
  QCoro::Task<qint64> create(std::vector<Track> tracks, std::optional<QString> name = {});
  // Replaces the collection's tracks; an unknown id writes nothing.
  QCoro::Task<void> setTracks(qint64 id, std::vector<Track> tracks);
  // Adds the tracks in front in albums mode, at the end in track-list mode.
  QCoro::Task<void> addTracks(qint64 id, std::vector<Track> tracks);
  // Removes every position that holds one of these tracks (by id).
  QCoro::Task<void> removeTracks(qint64 id, std::vector<Track> tracks);
  QCoro::Task<void> updateTitle(qint64 id, QString title);
  QCoro::Task<void> deletePlaylist(qint64 id);
  // Sets the collection's own picture (a JPEG or PNG image of at most kMaxImageBytes; anything
  // else fails with PlaylistImageError and stores nothing), or clears it with none.
  QCoro::Task<void> setArt(qint64 id, std::optional<QByteArray> image);
  // Switches between track-list and albums mode, writing only the mode: a rename or picture
  // stored since the last load stays. An id not in the loaded collections changes nothing.
  QCoro::Task<void> toggleMode(qint64 id);
  // A new collection from an M3U or M3U8 file, named after the file; returns its id. An
  // unreadable or non-UTF-8 file fails with PlaylistImportError and creates nothing.
  QCoro::Task<qint64> importPlaylist(QString path);

  static constexpr int kReloadGapMs = 250;
  static constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;

 private:
  void reloadSoon();
  void reloadNow();
  // Shows the memberships a command has just stored for collection `id` (none when it wrote
  // nothing), so readers see its result at once rather than after the reload.
  void showStored(qint64 id, const std::optional<std::vector<qint64>>& stored);

  std::unique_ptr<QTimer> reloadTimer_;
  QElapsedTimer sinceReload_;
  std::shared_ptr<std::atomic<int>> generation_ = std::make_shared<std::atomic<int>>(0);
};

inline const auto playlistsProvider =
    platform::AsyncNotifierProvider<Playlists>::keepAlive("playlistsProvider");

namespace playlists {

// Throws PlaylistImageError unless `bytes` is a JPEG or PNG image of at most kMaxImageBytes.
void checkImage(const QByteArray& bytes);

// The last component of `path` ("/" the only separator, trailing ones ignored) without the
// text from its last ".", unless that "." is the component's first character.
QString baseNameWithoutExtension(const QString& path);

// The text of the file, which must be valid UTF-8 (a leading byte-order mark is dropped).
QString decodeUtf8(const QByteArray& bytes);

// The entries of an M3U text: its lines (split at LF, CR LF and lone CR) that are not empty
// and do not begin with "#", untrimmed.
QStringList parseM3U(const QString& text);

// The catalogue tracks the entries name, in entry order, entries without a track dropped. An
// entry's own path (absolute, or relative to `playlistFolder`) is matched first against the
// tracks' resolved paths; an entry no track lies at is matched by base name without extension
// (the last track of that name in catalogue order), so lists made on another machine still work.
std::vector<Track> matchEntries(const QStringList& entries, const QString& playlistFolder,
                                const TrackMap& tracks);

}  // namespace playlists
}  // namespace sorvella
