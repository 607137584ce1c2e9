// `followRowsById`: brings the rows a tracks-table model shows from one computation of them to
// the next by track id, with the model's row signals: rows whose track is gone are removed where
// they were, new tracks inserted where they come, tracks the sort placed elsewhere moved there,
// and rows whose track changed its values report `dataChanged`. So a view scrolled down the
// table keeps the same tracks at the same place when a file above them is removed or retagged.
//
// The rows are two shared orders over two indexes (a reload makes a new index). Rows of one index
// list a track once; only the rows between the first and the last that differ are keyed (and
// checked for a track listed twice), and the keys go into flat arrays when the
// ids are dense (they are: the catalogue numbers its tracks), a hash otherwise.
#pragma once

#include <QAbstractItemModel>

#include "providers/tracks_table/tracks_table_rows.h"

namespace sorvella {

// What one call did; for tests and benchmarks.
struct FollowedRows {
  qsizetype removed = 0;
  qsizetype inserted = 0;
  qsizetype moved = 0;
  qsizetype changed = 0;
};

// Replaces `rows` (what `model` shows, read by its `rowCount` and `data`) by `next`, telling the
// model's views each step; `rows` is in step with the signals throughout. None, and nothing
// changed, when the rows are not worth following one by one: either list empty, an id twice, or
// so many rows removed, inserted or out of place that telling each would cost the view more than
// the rows are worth (a new order).
std::optional<FollowedRows> followRowsById(QAbstractItemModel& model, TrackRows& rows,
                                           const TrackRows& next);

}  // namespace sorvella
