#include "features/tracks_table/tracks_table_follow.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/models/keyed_list_diff.h"

namespace sorvella {

namespace {

using S = platform::keyed_list_detail::RowSignals;

// Each removal, insertion or move shifts the rows after it in the order vector; past this many
// row shifts in all (a few dozen steps over a million rows), the rows change in place instead.
constexpr qint64 kMostShifted = qint64(1) << 26;

// A row by track id: flat over the range of the ids when they are dense, else hashed.
class RowOfId {
 public:
  RowOfId(qint64 low, qint64 high, qsizetype count) {
    if (count == 0) return;
    if (high - low <= 4 * qint64(count) + 1024) {
      low_ = low;
      flat_.assign(size_t(high - low + 1), -1);
    } else {
      hashed_.reserve(count);
    }
  }
  // False when the id is there already.
  bool insert(qint64 id, int row) {
    if (!flat_.empty()) {
      int& at = flat_[size_t(id - low_)];
      if (at >= 0) return false;
      at = row;
      return true;
    }
    if (hashed_.contains(id)) return false;
    hashed_.insert(id, row);
    return true;
  }
  int operator()(qint64 id) const {
    if (!flat_.empty()) {
      return id < low_ || id - low_ >= qint64(flat_.size()) ? -1 : flat_[size_t(id - low_)];
    }
    return hashed_.value(id, -1);
  }

 private:
  qint64 low_ = 0;
  std::vector<int> flat_;
  QHash<qint64, int> hashed_;
};

qint64 idAt(const TrackRows& rows, int row) {
  return rows.at(row).id;
}

}  // namespace

std::optional<FollowedRows> followRowsById(QAbstractItemModel& model, TrackRows& rows,
                                           const TrackRows& next) {
  if (rows.isEmpty() || next.isEmpty() || !rows.index() || !next.index()) return std::nullopt;
  const int before = rows.size();
  const int after = next.size();

  // The rows outside the window between the first and the last that differ keep their track.
  int head = 0;
  while (head < before && head < after && idAt(rows, head) == idAt(next, head)) ++head;
  int tail = 0;
  while (tail < before - head && tail < after - head &&
         idAt(rows, before - 1 - tail) == idAt(next, after - 1 - tail))
    ++tail;
  const int oldCount = before - head - tail;
  const int newCount = after - head - tail;

  std::vector<qint64> oldIds(static_cast<size_t>(oldCount));
  std::vector<qint64> newIds(static_cast<size_t>(newCount));
  qint64 low = std::numeric_limits<qint64>::max();
  qint64 high = std::numeric_limits<qint64>::min();
  for (int r = 0; r < oldCount; ++r) {
    oldIds[size_t(r)] = idAt(rows, head + r);
    low = std::min(low, oldIds[size_t(r)]);
    high = std::max(high, oldIds[size_t(r)]);
  }
  for (int r = 0; r < newCount; ++r) {
    newIds[size_t(r)] = idAt(next, head + r);
    low = std::min(low, newIds[size_t(r)]);
    high = std::max(high, newIds[size_t(r)]);
  }
  RowOfId oldRowOf(low, high, oldCount);
  RowOfId newRowOf(low, high, newCount);
  for (int r = 0; r < oldCount; ++r) {
    if (!oldRowOf.insert(oldIds[size_t(r)], r)) return std::nullopt;
  }
  for (int r = 0; r < newCount; ++r) {
    if (!newRowOf.insert(newIds[size_t(r)], r)) return std::nullopt;
  }

  // The window's rows that stay, in the old order (`keptNew`: each one's new row) and in the new
  // (`keptOld`: each one's place among the old ones).
  std::vector<int> keptNew;
  std::vector<int> keptAt(size_t(newCount), -1);  // new row -> place in the old order
  qsizetype removeRuns = 0;
  for (int r = 0; r < oldCount; ++r) {
    const int to = newRowOf(oldIds[size_t(r)]);
    if (to < 0) {
      if (r == 0 || newRowOf(oldIds[size_t(r - 1)]) >= 0) ++removeRuns;
      continue;
    }
    keptAt[size_t(to)] = int(keptNew.size());
    keptNew.push_back(to);
  }
  std::vector<int> keptOld;  // by place in the new order: the place in the old order
  keptOld.reserve(keptNew.size());
  qsizetype insertRuns = 0;
  for (int r = 0; r < newCount; ++r) {
    if (keptAt[size_t(r)] < 0) {
      if (r == 0 || keptAt[size_t(r - 1)] >= 0) ++insertRuns;
      continue;
    }
    keptOld.push_back(keptAt[size_t(r)]);
  }
  // From the old place of each kept row to its new one, among the kept rows only.
  std::vector<int> oldToNewPlace(keptNew.size());
  for (size_t j = 0; j < keptOld.size(); ++j) oldToNewPlace[size_t(keptOld[j])] = int(j);

  // The rows that move: walking both orders, where they disagree the row whose other place is
  // the farther moves (a track retagged to sort far away moves, not every row between). Every
  // row that does not move then keeps its order relative to the others.
  std::vector<bool> moves(keptNew.size(), false);
  qsizetype moved = 0;
  for (size_t i = 0, j = 0; i < keptNew.size() && j < keptOld.size();) {
    if (moves[i]) {
      ++i;
    } else if (moves[size_t(keptOld[j])]) {
      ++j;
    } else if (size_t(oldToNewPlace[i]) == j) {
      ++i;
      ++j;
    } else if (oldToNewPlace[i] - qint64(j) >= keptOld[j] - qint64(i)) {
      moves[i] = true;
      ++moved;
      ++i;
    } else {
      moves[size_t(keptOld[j])] = true;
      ++moved;
      ++j;
    }
  }
  const qsizetype kept = qsizetype(keptNew.size()) + head + tail;
  const qint64 steps = removeRuns + insertRuns + moved;
  if (kept == 0 || !platform::keyed_list_detail::worthMoving(moved, kept) ||
      steps * std::max(before, after) > kMostShifted)
    return std::nullopt;

  FollowedRows done;
  // The rows before, kept alive while `rows` steps towards `next`.
  const TrackRows old = rows;
  const std::vector<int>& oldOrder = *old.order();
  const std::vector<int>& newOrder = *next.order();
  // Removals, from the end, a run at a time, over the old index.
  auto order = std::make_shared<std::vector<int>>(oldOrder);
  rows = TrackRows(rows.index(), order);
  for (int r = oldCount - 1; r >= 0;) {
    if (newRowOf(oldIds[size_t(r)]) >= 0) {
      --r;
      continue;
    }
    int first = r;
    while (first > 0 && newRowOf(oldIds[size_t(first - 1)]) < 0) --first;
    S::beginRemove(model, {}, head + first, head + r);
    order->erase(order->begin() + head + first, order->begin() + head + r + 1);
    S::endRemove(model);
    done.removed += r - first + 1;
    r = first - 1;
  }

  // The rows left are all in the new index: the same rows over it. A row whose track changed
  // shows its old values until it is told below, as a view reads only what it is told of.
  std::vector<int> oldPlaceOf(size_t(newCount), -1);  // new window row -> old index place
  for (int r = 0; r < oldCount; ++r) {
    const int to = newRowOf(oldIds[size_t(r)]);
    if (to >= 0) oldPlaceOf[size_t(to)] = oldOrder[size_t(head + r)];
  }
  // The window as new rows, in the order shown now.
  std::vector<int> window;
  window.reserve(size_t(std::max(oldCount, newCount)));
  for (int to : keptNew) window.push_back(to);
  {
    auto over = std::make_shared<std::vector<int>>();
    over->reserve(size_t(after));
    over->insert(over->end(), newOrder.begin(), newOrder.begin() + head);
    for (int to : window) over->push_back(newOrder[size_t(head + to)]);
    over->insert(over->end(), newOrder.end() - tail, newOrder.end());
    order = over;
    rows = TrackRows(next.index(), order);
  }

  // Placing the new order: rows that stay are passed over, the others go right after the row
  // before them in the new order. `at` is where that row is now in the window.
  int at = -1;
  for (int j = 0; j < newCount; ++j) {
    if (keptAt[size_t(j)] < 0) {
      int last = j;
      while (last + 1 < newCount && keptAt[size_t(last + 1)] < 0) ++last;
      const int count = last - j + 1;
      S::beginInsert(model, {}, head + at + 1, head + at + count);
      order->insert(order->begin() + head + at + 1, newOrder.begin() + head + j,
                    newOrder.begin() + head + last + 1);
      std::vector<int> added(static_cast<size_t>(count));
      for (int k = 0; k < count; ++k) added[size_t(k)] = j + k;
      window.insert(window.begin() + at + 1, added.begin(), added.end());
      S::endInsert(model);
      done.inserted += count;
      at += count;
      j = last;
      continue;
    }
    if (!moves[size_t(keptAt[size_t(j)])]) {
      // Only rows still to be moved lie between the last placed row and this one.
      do ++at;
      while (window[size_t(at)] != j);
      continue;
    }
    const int from = int(std::find(window.begin(), window.end(), j) - window.begin());
    if (from == at + 1) {
      at = from;
      continue;
    }
    S::beginMove(model, {}, head + from, head + at + 1);
    const int place = newOrder[size_t(head + j)];
    if (from > at) {
      window.erase(window.begin() + from);
      window.insert(window.begin() + at + 1, j);
      order->erase(order->begin() + head + from);
      order->insert(order->begin() + head + at + 1, place);
      ++at;
    } else {
      window.erase(window.begin() + from);
      window.insert(window.begin() + at, j);
      order->erase(order->begin() + head + from);
      order->insert(order->begin() + head + at, place);
    }
    S::endMove(model);
    ++done.moved;
  }
  Q_ASSERT(*order == newOrder);
  rows = next;

  // The rows whose track changed its values. A track left alone is the same object in both
  // catalogues, so most rows compare by address.
  const auto changedAt = [&](int r) {
    int oldPlace;
    if (r < head)
      oldPlace = oldOrder[size_t(r)];
    else if (r >= after - tail)
      oldPlace = oldOrder[size_t(before - (after - r))];
    else
      oldPlace = oldPlaceOf[size_t(r - head)];
    if (oldPlace < 0) return false;  // inserted: read as it came
    const Track& was = old.index()->track(oldPlace);
    const Track& is = next.index()->track(newOrder[size_t(r)]);
    return &was != &is && !(was == is);
  };
  for (int r = 0; r < after;) {
    if (!changedAt(r)) {
      ++r;
      continue;
    }
    int last = r;
    while (last + 1 < after && changedAt(last + 1)) ++last;
    emit model.dataChanged(model.index(r, 0), model.index(last, 0));
    done.changed += last - r + 1;
    r = last + 1;
  }
  return done;
}

}  // namespace sorvella
