// What the tracks table filters and sorts by, derived once per loaded catalogue: the
// lower-cased search texts of every track and, per column on first use, the rank of every
// track in that column's ascending order. Sorting compares ranks, never texts, so a new
// search or a new sort order costs integer work only.
//
// A search filters the rows of every track in the table's order, which is sorted once per
// sort and kept, so no search sorts; a search that extends one before (a key typed) tests only
// the tracks that one found, and a search made a moment ago (a key taken back) finds its tracks
// found.
//
// An index is immutable once built, apart from the rank tables, the kept orders and the recent
// results that fill in lazily (guarded, so workers may sort and search over one index at the
// same time). An index of a catalogue that a play or a rating changed is patched from the index
// before it rather than made again.
#pragma once

#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "db/tables/tracks_table.h"
#include "providers/tracks_table/tracks_table_configuration.h"
#include "providers/tracks_table/tracks_table_search.h"
#include "state/tracks_state.h"

namespace sorvella {

class TracksTableIndex {
 public:
  // The catalogue's tracks in its order; the index shares the catalogue's storage. It is made
  // in `parts` runs of tracks at once, each on a thread of its own (0: as many as the size of
  // the catalogue is worth), and comes out the same whatever their number.
  explicit TracksTableIndex(TrackMap tracksById, int parts = 0);
  // Tracks in that order (tests, tools).
  explicit TracksTableIndex(QList<Track> tracks, int parts = 0);
  // The index of `tracksById`, a later value of the catalogue that `older` indexes (the same
  // load with other rows replaced, as a play or a rating leaves it): the search texts and the
  // rank tables of columns no replaced row changed are shared with `older`, and it knows which
  // tracks changed since `older`. None when the catalogue is another load, or when a changed
  // track's searched texts changed (then a whole index is made).
  static std::shared_ptr<const TracksTableIndex> patched(
      const std::shared_ptr<const TracksTableIndex>& older, const TrackMap& tracksById);
  TracksTableIndex(const TracksTableIndex&) = delete;
  TracksTableIndex& operator=(const TracksTableIndex&) = delete;

  int size() const { return int(tracks_->size()); }
  const Track& track(int i) const {
    if (!replaced_.empty()) {
      const auto at = std::lower_bound(replaced_.begin(), replaced_.end(), i,
                                       [](const auto& r, int p) { return r.first < p; });
      if (at != replaced_.end() && at->first == i) return *at->second;
    }
    return *(*tracks_)[size_t(i)];
  }

  // Whether `loweredQuery` occurs in the track's album artist (its artist when it has none),
  // album or title, each lower-cased.
  bool matches(int i, const QString& loweredQuery) const;

  // rank[i] orders track i among all tracks by the column's sort value, ascending; equal
  // values share a rank. Computed on first use.
  const std::vector<int>& ranks(TrackTableColumn column) const;

  // rank[i] orders track i by album, disc number, track number and path, ascending: the
  // order of rows equal on every sort key, so an artist's tracks read album by album.
  const std::vector<int>& tieRanks() const;

  // Catalogue positions of the rows for a search text (as typed) and sort keys: filtered,
  // then ordered by the keys in turn; rows equal on every key in tie-rank order. Null when
  // `cancelled` was set before the rows were made (a search nobody waits for any more).
  using Rows = std::shared_ptr<const std::vector<int>>;
  Rows rows(const QString& search, const QList<TrackTableColumnSort>& sort,
            const std::atomic<bool>* cancelled = nullptr) const;

  // When this index was patched from `older`: the positions of the tracks whose values
  // changed since, ascending. None for any other index.
  std::optional<std::vector<int>> changedSince(const TracksTableIndex* older) const;
  // Whether rows of `older` for a search text and these sort keys are in the same order here:
  // this index is patched from `older`, and no changed track changed a sort value of the keys.
  bool keepsOrderOf(const TracksTableIndex* older, const QList<TrackTableColumnSort>& sort) const;

  // The sort values of the table's columns, as the ranks order them.
  static QString artistSortValue(const Track& track);
  static QString fileNameOf(const QString& storedPath);

 private:
  TracksTableIndex() = default;
  std::vector<int> computeRanks(TrackTableColumn column) const;
  // Whether rows in the order of `sort` are in the same order here as in the index this one was
  // patched from.
  bool ordersAlike(const QList<TrackTableColumnSort>& sort) const;
  // The search texts and the artist and album rank tables, made in `parts` runs of tracks.
  void indexSearchTexts(int parts);
  // Every track's row in the order of `sort`, made once per sort.
  Rows ordered(const QList<TrackTableColumnSort>& sort) const;
  std::vector<int> sortedRows(std::vector<int> rows, const QList<TrackTableColumnSort>& sort) const;

  // What the track pointers point into, kept alive with the index.
  TrackMap catalogue_;
  QList<Track> list_;
  // The tracks by place, shared by the indexes patched from this one, and the places where a
  // patch put another track, ascending: a play copies a few pointers, not a million.
  std::shared_ptr<const std::vector<const Track*>> tracks_;
  std::vector<std::pair<int, const Track*>> replaced_;
  // By block position of the catalogue: the track's place in `tracks_` (catalogue-made only).
  std::shared_ptr<const std::vector<int>> placeOf_;
  // Lower-cased search texts, three per track: album artist (or artist), album, title.
  std::shared_ptr<const TrackSearchTexts> search_;
  // Tables a patched index shares are there from its making, as are the artist and album tables
  // (made with the search texts, which derive from the same texts); the others fill in on first
  // use.
  using Ranks = std::shared_ptr<const std::vector<int>>;
  mutable std::mutex rankMutex_;
  mutable std::array<Ranks, kTrackTableColumnCount> ranks_;
  mutable Ranks tieRanks_;
  // What this index was patched from (compared, never followed) and what changed since.
  const TracksTableIndex* patchedFrom_ = nullptr;
  std::weak_ptr<const TracksTableIndex> patchedFromAlive_;
  std::vector<int> changed_;
  std::array<bool, kTrackTableColumnCount> rankChanged_{};
  bool tieChanged_ = false;

  // The orders of the last sorts used, and the tracks the last searches found, most recent
  // first: a search narrows what one whose text it contains found, and a search typed again (a
  // key taken back) finds its tracks found. A search keeps a bit per track (125 KB at a million
  // tracks), whatever the sort, so keeping the texts on the way to the one typed costs little.
  struct Order {
    QList<TrackTableColumnSort> sort;
    Rows rows;
  };
  using Hits = std::vector<quint64>;
  struct Search {
    QString query;  // lower-cased
    std::shared_ptr<const Hits> hits;
    size_t found = 0;
  };
  mutable std::mutex keptMutex_;
  mutable std::vector<Order> orders_;
  mutable std::vector<Search> searches_;
};

}  // namespace sorvella
