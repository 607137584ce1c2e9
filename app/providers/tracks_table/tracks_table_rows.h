// The rows of a tracks table: catalogue tracks filtered by a search text and in table order.
// A cheap-to-copy view over an immutable index and an immutable order.
#pragma once

#include <QList>
#include <QMetaType>
#include <memory>
#include <vector>

#include "providers/tracks_table/tracks_table_index.h"

namespace sorvella {

class TrackRows {
 public:
  TrackRows() = default;
  TrackRows(std::shared_ptr<const TracksTableIndex> index,
            std::shared_ptr<const std::vector<int>> order)
      : index_(std::move(index)), order_(std::move(order)) {}

  int size() const { return order_ ? int(order_->size()) : 0; }
  bool isEmpty() const { return size() == 0; }
  bool contains(int row) const { return row >= 0 && row < size(); }
  // The track at a row position; the position must be valid (see contains).
  const Track& at(int row) const { return index_->track((*order_)[size_t(row)]); }
  // The row position of a track id, or -1.
  int rowOf(qint64 id) const;
  // The tracks of rows from..to, both included, cut to the rows.
  QList<Track> tracks(int from, int to) const;

  const std::shared_ptr<const TracksTableIndex>& index() const { return index_; }
  const std::shared_ptr<const std::vector<int>>& order() const { return order_; }
  // The same rows over another index of the same catalogue (one patched from this one's).
  TrackRows withIndex(std::shared_ptr<const TracksTableIndex> index) const {
    return TrackRows(std::move(index), order_);
  }

  // Rows compare by identity: a new computation is a new value.
  bool operator==(const TrackRows& o) const { return index_ == o.index_ && order_ == o.order_; }

 private:
  std::shared_ptr<const TracksTableIndex> index_;
  std::shared_ptr<const std::vector<int>> order_;
};

}  // namespace sorvella

Q_DECLARE_METATYPE(sorvella::TrackRows)
