#include "features/tracks_table/tracks_table_follow.h"

#include <QHash>
#include <QMutexLocker>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/models/keyed_list_diff.h"

namespace sorvella {

namespace {

using S = platform::keyed_list_detail::RowSignals;

// Each removal, insertion or move shifts the rows after it in the order vector, on the UI
// thread; past this many row shifts in all (some thirty steps over a million rows, a few
// milliseconds), the rows change in place instead.
constexpr qint64 kMostShifted = qint64(1) << 25;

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

// Past this many rows whose track is another value, the rows are told changed all at once
// rather than compared value by value (a whole load makes every track a new value).
constexpr int kMostCompared = 4096;

}  // namespace

TrackIdsByPlace::Ids TrackIdsByPlace::of(const std::shared_ptr<const TracksTableIndex>& index) {
  {
    QMutexLocker lock(&mutex_);
    for (int i : {last_, 1 - last_}) {
      const Made& m = made_[size_t(i)];
      if (m.index == index.get() && !m.alive.expired()) {
        last_ = i;
        return m.ids;
      }
    }
  }
  auto ids = std::make_shared<std::vector<qint64>>(size_t(index->size()));
  for (int p = 0, n = index->size(); p < n; ++p) (*ids)[size_t(p)] = index->track(p).id;
  QMutexLocker lock(&mutex_);
  last_ = 1 - last_;
  made_[size_t(last_)] = Made{index.get(), index, ids};
  return ids;
}

std::optional<FollowPlan> planFollow(const TrackRows& rows, const TrackRows& next,
                                     TrackIdsByPlace& idsByPlace) {
  if (rows.isEmpty() || next.isEmpty() || !rows.index() || !next.index()) return std::nullopt;
  const int before = rows.size();
  const int after = next.size();
  const TrackIdsByPlace::Ids oldIdsByPlace = idsByPlace.of(rows.index());
  const TrackIdsByPlace::Ids newIdsByPlace = idsByPlace.of(next.index());
  const std::vector<qint64>& oldById = *oldIdsByPlace;
  const std::vector<qint64>& newById = *newIdsByPlace;
  const std::vector<int>& oldOrder = *rows.order();
  const std::vector<int>& newOrder = *next.order();
  const auto oldId = [&](int row) { return oldById[size_t(oldOrder[size_t(row)])]; };
  const auto newId = [&](int row) { return newById[size_t(newOrder[size_t(row)])]; };

  // The rows outside the window between the first and the last that differ keep their track.
  int head = 0;
  while (head < before && head < after && oldId(head) == newId(head)) ++head;
  int tail = 0;
  while (tail < before - head && tail < after - head &&
         oldId(before - 1 - tail) == newId(after - 1 - tail))
    ++tail;
  const int oldCount = before - head - tail;
  const int newCount = after - head - tail;

  qint64 low = std::numeric_limits<qint64>::max();
  qint64 high = std::numeric_limits<qint64>::min();
  for (int r = 0; r < oldCount; ++r) {
    low = std::min(low, oldId(head + r));
    high = std::max(high, oldId(head + r));
  }
  for (int r = 0; r < newCount; ++r) {
    low = std::min(low, newId(head + r));
    high = std::max(high, newId(head + r));
  }
  RowOfId newRowOf(low, high, newCount);
  for (int r = 0; r < newCount; ++r) {
    if (!newRowOf.insert(newId(head + r), r)) return std::nullopt;
  }
  // Each old window row's new window row, or -1 when its track is gone.
  std::vector<int> toNew(static_cast<size_t>(oldCount));
  {
    RowOfId oldRowOf(low, high, oldCount);
    for (int r = 0; r < oldCount; ++r) {
      if (!oldRowOf.insert(oldId(head + r), r)) return std::nullopt;
      toNew[size_t(r)] = newRowOf(oldId(head + r));
    }
  }

  // The window's rows that stay, in the old order (`keptNew`: each one's new row) and in the new
  // (`keptOld`: each one's place among the old ones).
  std::vector<int> keptNew;
  keptNew.reserve(size_t(oldCount));
  std::vector<int> keptAt(size_t(newCount), -1);  // new row -> place in the old order
  qsizetype removeRuns = 0;
  for (int r = 0; r < oldCount; ++r) {
    const int to = toNew[size_t(r)];
    if (to < 0) {
      if (r == 0 || toNew[size_t(r - 1)] >= 0) ++removeRuns;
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

  FollowPlan plan;
  // Removals, from the end, a run at a time.
  for (int r = oldCount - 1; r >= 0;) {
    if (toNew[size_t(r)] >= 0) {
      --r;
      continue;
    }
    int first = r;
    while (first > 0 && toNew[size_t(first - 1)] < 0) --first;
    plan.removals.push_back({head + first, head + r});
    plan.counts.removed += r - first + 1;
    r = first - 1;
  }

  // The rows left, all in the new index, and where each new window row was before.
  std::vector<int> oldPlaceOf(size_t(newCount), -1);
  for (int r = 0; r < oldCount; ++r) {
    if (toNew[size_t(r)] >= 0) oldPlaceOf[size_t(toNew[size_t(r)])] = oldOrder[size_t(head + r)];
  }
  std::vector<int> window = keptNew;  // the window as new rows, in the order shown
  window.reserve(size_t(std::max(oldCount, newCount)));
  plan.left = std::make_shared<std::vector<int>>();
  plan.left->reserve(size_t(after));
  plan.left->insert(plan.left->end(), newOrder.begin(), newOrder.begin() + head);
  for (int to : window) plan.left->push_back(newOrder[size_t(head + to)]);
  plan.left->insert(plan.left->end(), newOrder.end() - tail, newOrder.end());

  // Placing the new order: rows that stay are passed over, the others go right after the row
  // before them in the new order. `at` is where that row is now in the window.
  int at = -1;
  for (int j = 0; j < newCount; ++j) {
    if (keptAt[size_t(j)] < 0) {
      int last = j;
      while (last + 1 < newCount && keptAt[size_t(last + 1)] < 0) ++last;
      const int count = last - j + 1;
      plan.steps.push_back({FollowPlan::Step::insert, head + at + 1, count, head + j});
      std::vector<int> added(static_cast<size_t>(count));
      for (int k = 0; k < count; ++k) added[size_t(k)] = j + k;
      window.insert(window.begin() + at + 1, added.begin(), added.end());
      plan.counts.inserted += count;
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
    plan.steps.push_back({FollowPlan::Step::move, head + from, head + at + 1, head + j});
    window.erase(window.begin() + from);
    if (from > at) {
      window.insert(window.begin() + at + 1, j);
      ++at;
    } else {
      window.insert(window.begin() + at, j);
    }
    ++plan.counts.moved;
  }

  // The rows whose track changed its values. A track left alone is the same object in both
  // catalogues, so most rows compare by address.
  int compared = 0;
  const auto changedAt = [&](int r) {
    int oldPlace;
    if (r < head)
      oldPlace = oldOrder[size_t(r)];
    else if (r >= after - tail)
      oldPlace = oldOrder[size_t(before - (after - r))];
    else
      oldPlace = oldPlaceOf[size_t(r - head)];
    if (oldPlace < 0) return false;  // inserted: read as it came
    const Track& was = rows.index()->track(oldPlace);
    const Track& is = next.index()->track(newOrder[size_t(r)]);
    if (&was == &is) return false;
    ++compared;
    return !(was == is);
  };
  for (int r = 0; r < after;) {
    if (compared > kMostCompared) {
      // Told from the first row not compared on: a view reads again only the rows it shows.
      plan.changed.push_back({r, after - 1});
      plan.counts.changed += after - r;
      break;
    }
    if (!changedAt(r)) {
      ++r;
      continue;
    }
    int last = r;
    while (last + 1 < after && changedAt(last + 1)) ++last;
    plan.changed.push_back({r, last});
    plan.counts.changed += last - r + 1;
    r = last + 1;
  }
  return plan;
}

FollowedRows applyFollow(QAbstractItemModel& model, TrackRows& rows, const TrackRows& next,
                         FollowPlan plan) {
  // Over the old index while rows go, then over the new one.
  auto order = std::make_shared<std::vector<int>>(*rows.order());
  rows = TrackRows(rows.index(), order);
  for (const auto& [first, last] : plan.removals) {
    S::beginRemove(model, {}, first, last);
    order->erase(order->begin() + first, order->begin() + last + 1);
    S::endRemove(model);
  }
  // The same rows over the new index. A row whose track changed shows its old values until it
  // is told below, as a view reads only what it is told of.
  order = std::move(plan.left);
  rows = TrackRows(next.index(), order);
  const std::vector<int>& newOrder = *next.order();
  for (const FollowPlan::Step& step : plan.steps) {
    if (step.kind == FollowPlan::Step::insert) {
      S::beginInsert(model, {}, step.from, step.from + step.to - 1);
      order->insert(order->begin() + step.from, newOrder.begin() + step.newRow,
                    newOrder.begin() + step.newRow + step.to);
      S::endInsert(model);
      continue;
    }
    S::beginMove(model, {}, step.from, step.to);
    order->erase(order->begin() + step.from);
    order->insert(order->begin() + (step.to > step.from ? step.to - 1 : step.to),
                  newOrder[size_t(step.newRow)]);
    S::endMove(model);
  }
  Q_ASSERT(*order == newOrder);
  rows = next;
  for (const auto& [first, last] : plan.changed)
    emit model.dataChanged(model.index(first, 0), model.index(last, 0));
  return plan.counts;
}

std::optional<FollowedRows> followRowsById(QAbstractItemModel& model, TrackRows& rows,
                                           const TrackRows& next, TrackIdsByPlace& idsByPlace) {
  std::optional<FollowPlan> plan = planFollow(rows, next, idsByPlace);
  if (!plan) return std::nullopt;
  return applyFollow(model, rows, next, std::move(*plan));
}

}  // namespace sorvella
