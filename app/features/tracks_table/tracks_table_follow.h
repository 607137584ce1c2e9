// `followRowsById`: brings the rows a tracks-table model shows from one computation of them to
// the next by track id, with the model's row signals: rows whose track is gone are removed where
// they were, new tracks inserted where they come, tracks the sort placed elsewhere moved there,
// and rows whose track changed its values report `dataChanged`. So a view scrolled down the
// table keeps the same tracks at the same place when a file above them is removed or retagged.
//
// The rows are two shared orders over two indexes (a reload makes a new index). Rows of one index
// list a track once; only the rows between the first and the last that differ are keyed (and
// checked for a track listed twice), and the keys go into flat arrays when the ids are dense
// (they are: the catalogue numbers its tracks), a hash otherwise.
#pragma once

#include <QAbstractItemModel>
#include <QMutex>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "providers/tracks_table/tracks_table_rows.h"

namespace sorvella {

// What one call did; for tests and benchmarks.
struct FollowedRows {
  qsizetype removed = 0;
  qsizetype inserted = 0;
  qsizetype moved = 0;
  qsizetype changed = 0;
};

// The ids of an index's tracks by place, made once per index and kept for the index shown and
// the one before: keying rows by id then reads a flat array, not a track per row. Safe to use
// from several threads.
class TrackIdsByPlace {
 public:
  using Ids = std::shared_ptr<const std::vector<qint64>>;
  Ids of(const std::shared_ptr<const TracksTableIndex>& index);

 private:
  struct Made {
    const TracksTableIndex* index = nullptr;
    std::weak_ptr<const TracksTableIndex> alive;
    Ids ids;
  };
  QMutex mutex_;
  std::array<Made, 2> made_;
  int last_ = 0;
};

// The steps that bring one computation of the rows to the next, worked out beforehand (off the
// UI thread when the rows are many), so that taking them costs the UI thread the signals only.
struct FollowPlan {
  // Ranges of rows to remove, both ends included, from the last.
  std::vector<std::pair<int, int>> removals;
  // The rows left after the removals, as places in the new index.
  std::shared_ptr<std::vector<int>> left;
  struct Step {
    // insert: `to` rows at `from`, those of the new rows from `newRow` on. move: the row at
    // `from` to before the row at `to` (as beginMoveRows counts), the new row `newRow`.
    enum Kind { insert, move } kind;
    int from;
    int to;
    int newRow;
  };
  std::vector<Step> steps;
  // Ranges of the new rows whose values changed.
  std::vector<std::pair<int, int>> changed;
  FollowedRows counts;
};

// The plan from `rows` to `next`. None when the rows are not worth following one by one: either
// list empty, a track listed twice, or so many rows removed, inserted or out of place that
// telling each would cost the view more than the rows are worth (a new order). Reads only.
std::optional<FollowPlan> planFollow(const TrackRows& rows, const TrackRows& next,
                                     TrackIdsByPlace& idsByPlace);

// Takes the plan made from `rows` (what `model` shows, read by its `rowCount` and `data`) to
// `next`, telling the model's views each step; `rows` is in step with the signals throughout.
FollowedRows applyFollow(QAbstractItemModel& model, TrackRows& rows, const TrackRows& next,
                         FollowPlan plan);

// Both at once.
std::optional<FollowedRows> followRowsById(QAbstractItemModel& model, TrackRows& rows,
                                           const TrackRows& next, TrackIdsByPlace& idsByPlace);

}  // namespace sorvella
