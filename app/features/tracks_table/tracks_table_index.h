// What the tracks table filters and sorts by, derived once per loaded catalogue: the
// lower-cased search texts of every track and, per column on first use, the rank of every
// track in that column's ascending order. Sorting compares ranks, never texts, so a new
// search or a new sort order costs integer work only.
//
// A search filters the rows of every track in the table's order, which is sorted once per
// sort and kept, so no search sorts; a search that extends the one before (a key typed) filters
// the rows that one found.
//
// An index is immutable once built, apart from the rank tables, the kept orders and the recent
// results that fill in lazily (guarded, so workers may sort and search over one index at the
// same time).
#pragma once

#include <QList>
#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "db/tables/tracks_table.h"
#include "features/tracks_table/tracks_table_configuration.h"
#include "features/tracks_table/tracks_table_search.h"
#include "state/tracks_state.h"

namespace sorvella {

class TracksTableIndex {
 public:
  // The catalogue's tracks in its order; the index shares the catalogue's storage.
  explicit TracksTableIndex(TrackMap tracksById);
  // Tracks in that order (tests, tools).
  explicit TracksTableIndex(QList<Track> tracks);
  TracksTableIndex(const TracksTableIndex&) = delete;
  TracksTableIndex& operator=(const TracksTableIndex&) = delete;

  int size() const { return int(tracks_.size()); }
  const Track& track(int i) const { return *tracks_[size_t(i)]; }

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

  // The sort values of the table's columns, as the ranks order them.
  static QString artistSortValue(const Track& track);
  static QString fileNameOf(const QString& storedPath);

 private:
  std::vector<int> computeRanks(TrackTableColumn column) const;
  void indexSearchTexts();
  // Every track's row in the order of `sort`, made once per sort.
  Rows ordered(const QList<TrackTableColumnSort>& sort) const;
  std::vector<int> sortedRows(std::vector<int> rows, const QList<TrackTableColumnSort>& sort) const;

  // What the track pointers point into, kept alive with the index.
  TrackMap catalogue_;
  QList<Track> list_;
  std::vector<const Track*> tracks_;
  // Lower-cased search texts, three per track: album artist (or artist), album, title.
  std::shared_ptr<const TrackSearchTexts> search_;
  // The artist sort values, lower-cased and accent-folded: the default sort's key.
  std::vector<QString> artistKeys_;
  mutable std::array<std::once_flag, kTrackTableColumnCount> rankOnce_;
  mutable std::array<std::vector<int>, kTrackTableColumnCount> ranks_;
  mutable std::once_flag tieOnce_;
  mutable std::vector<int> tieRanks_;

  // The orders of the last sorts used, and the rows of the last searches, for searches that
  // narrow them. Results are held weakly: whoever shows them keeps them alive.
  struct Kept {
    QString query;  // lower-cased; empty for a whole order
    QList<TrackTableColumnSort> sort;
    Rows rows;
    std::weak_ptr<const std::vector<int>> recent;
  };
  mutable std::mutex keptMutex_;
  mutable std::vector<Kept> kept_;
};

}  // namespace sorvella
