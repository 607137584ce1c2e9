/*
 * Looks rows up by walking the view in table order, each row read through the order into the
 * index.
 */
#include "providers/tracks_table/tracks_table_rows.h"

#include <algorithm>

namespace sorvella {

int TrackRows::rowOf(qint64 id) const {
  for (int row = 0, n = size(); row < n; ++row) {
    if (at(row).id == id) return row;
  }
  return -1;
}

QList<Track> TrackRows::tracks(int from, int to) const {
  QList<Track> out;
  from = std::max(from, 0);
  // No rows make this -1, below any `from`, so nothing is read.
  to = std::min(to, size() - 1);
  if (from > to) return out;
  out.reserve(to - from + 1);
  for (int row = from; row <= to; ++row) out.append(at(row));
  return out;
}

}  // namespace sorvella
