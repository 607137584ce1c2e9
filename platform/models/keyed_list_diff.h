// `applyKeyedList`: brings the rows an item model shows from an old list to a new one with the
// model's change signals rather than a reset, so views keep their delegates, scroll position,
// current item, hover state, open menus and selection across a change.
//
// Rows are told apart by a key (an id, a name, a pair); within one list keys are distinct.
// Rows whose key is gone are removed, new keys inserted, rows whose place changed moved (the
// fewest: every row outside one longest run that kept its order), and rows whose value changed
// report `dataChanged`. The model resets only when the lists are unrelated: no key in common,
// a key twice in one list, or so few rows left in order that moving them one by one would cost
// the view more than building it anew (a new sort, a regrouping).
//
//   platform::applyKeyedList(*this, rows_, std::move(next),
//                            [](const Row& r) { return r.id; }, {ValueRole});
//
// It must be called where the model would otherwise reset: `rows` is the list `rowCount` and
// `data` read, and changes only in step with the signals.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorvella::platform {

// What one update did, for callers that follow it (a view keeping its place) and for tests.
struct KeyedListUpdate {
  bool reset = false;
  qsizetype removed = 0;
  qsizetype inserted = 0;
  qsizetype moved = 0;
  qsizetype changed = 0;
  bool any() const { return reset || removed || inserted || moved || changed; }
};

namespace keyed_list_detail {

// For each element of `sequence`, whether it belongs to one longest strictly increasing
// subsequence.
std::vector<bool> longestIncreasing(const std::vector<qsizetype>& sequence);

// Whether moving `moves` of `kept` rows one by one is still cheaper than a reset.
bool worthMoving(qsizetype moves, qsizetype kept);

// The row signals are protected members of the model; a member pointer named through this
// class reaches them on any model, so one generic function can drive every model.
struct RowSignals : QAbstractItemModel {
  static void beginReset(QAbstractItemModel& m) { (m.*&RowSignals::beginResetModel)(); }
  static void endReset(QAbstractItemModel& m) { (m.*&RowSignals::endResetModel)(); }
  static void beginRemove(QAbstractItemModel& m, const QModelIndex& parent, int first, int last) {
    (m.*&RowSignals::beginRemoveRows)(parent, first, last);
  }
  static void endRemove(QAbstractItemModel& m) { (m.*&RowSignals::endRemoveRows)(); }
  static void beginInsert(QAbstractItemModel& m, const QModelIndex& parent, int first, int last) {
    (m.*&RowSignals::beginInsertRows)(parent, first, last);
  }
  static void endInsert(QAbstractItemModel& m) { (m.*&RowSignals::endInsertRows)(); }
  static bool beginMove(QAbstractItemModel& m, const QModelIndex& parent, int from,
                        int destination) {
    return (m.*&RowSignals::beginMoveRows)(parent, from, from, parent, destination);
  }
  static void endMove(QAbstractItemModel& m) { (m.*&RowSignals::endMoveRows)(); }
};

}  // namespace keyed_list_detail

// Replaces `rows` by `next`, telling `model` (whose rows under `parent` are `rows`) what
// changed. `keyOf` gives a row's key (hashable, comparable), `same` whether two rows of one key
// look alike (else `dataChanged` with `roles`, all roles when empty).
template <class T, class KeyOf, class Same = std::equal_to<>>
KeyedListUpdate applyKeyedList(QAbstractItemModel& model, QList<T>& rows, QList<T> next,
                               KeyOf keyOf, const QList<int>& roles = {}, Same same = {},
                               const QModelIndex& parent = {}) {
  using Key = std::decay_t<std::invoke_result_t<KeyOf&, const T&>>;
  using S = keyed_list_detail::RowSignals;
  KeyedListUpdate update;
  const auto reset = [&] {
    S::beginReset(model);
    rows = std::move(next);
    S::endReset(model);
    update.reset = true;
    return update;
  };

  QHash<Key, qsizetype> newAt;
  newAt.reserve(next.size());
  for (qsizetype i = 0; i < next.size(); ++i) {
    Key key = keyOf(next[i]);
    if (newAt.contains(key)) return reset();
    newAt.insert(std::move(key), i);
  }

  // The new places of the rows that stay, in their old order; `old` is a new row's old place.
  std::vector<qsizetype> keptAt;
  keptAt.reserve(size_t(rows.size()));
  std::vector<bool> old(size_t(next.size()), false);
  {
    QHash<Key, bool> seen;
    seen.reserve(rows.size());
    for (const T& row : rows) {
      const Key key = keyOf(row);
      if (seen.contains(key)) return reset();
      seen.insert(key, true);
      const auto it = newAt.constFind(key);
      if (it == newAt.cend()) continue;
      keptAt.push_back(it.value());
      old[size_t(it.value())] = true;
    }
  }
  if (keptAt.empty() && !rows.isEmpty() && !next.isEmpty()) return reset();
  std::vector<bool> stays(size_t(next.size()), false);
  {
    const std::vector<bool> inRun = keyed_list_detail::longestIncreasing(keptAt);
    qsizetype moves = 0;
    for (size_t i = 0; i < keptAt.size(); ++i) {
      if (inRun[i])
        stays[size_t(keptAt[i])] = true;
      else
        ++moves;
    }
    if (!keyed_list_detail::worthMoving(moves, qsizetype(keptAt.size()))) return reset();
  }

  // Removals from the end, a run of neighbouring rows at a time.
  for (qsizetype i = rows.size() - 1; i >= 0;) {
    if (newAt.contains(keyOf(rows[i]))) {
      --i;
      continue;
    }
    qsizetype first = i;
    while (first > 0 && !newAt.contains(keyOf(rows[first - 1]))) --first;
    S::beginRemove(model, parent, int(first), int(i));
    rows.remove(first, i - first + 1);
    S::endRemove(model);
    update.removed += i - first + 1;
    i = first - 1;
  }

  // Placing the new order: rows that stay are passed over, every other row goes right after
  // the row before it in the new order. `at` is where that row is now.
  qsizetype at = -1;
  for (qsizetype j = 0; j < next.size(); ++j) {
    if (!old[size_t(j)]) {
      qsizetype last = j;
      while (last + 1 < next.size() && !old[size_t(last + 1)]) ++last;
      const qsizetype count = last - j + 1;
      S::beginInsert(model, parent, int(at + 1), int(at + count));
      rows.insert(at + 1, count, next[j]);
      for (qsizetype k = 1; k < count; ++k) rows[at + 1 + k] = next[j + k];
      S::endInsert(model);
      update.inserted += count;
      at += count;
      j = last;
      continue;
    }
    const Key key = keyOf(next[j]);
    if (stays[size_t(j)]) {
      // Only rows still to be moved lie between the last placed row and this one.
      do ++at;
      while (!(keyOf(rows[at]) == key));
      continue;
    }
    qsizetype from = 0;
    while (!(keyOf(rows[from]) == key)) ++from;
    if (from == at + 1) {
      at = from;
      continue;
    }
    S::beginMove(model, parent, int(from), int(at + 1));
    if (from > at) {
      rows.move(from, at + 1);
      ++at;
    } else {
      rows.move(from, at);
    }
    S::endMove(model);
    ++update.moved;
  }

  // Same keys in the same order now: the rows whose value changed, a run at a time.
  const int lastColumn = std::max(0, model.columnCount(parent) - 1);
  for (qsizetype i = 0; i < rows.size();) {
    if (same(std::as_const(rows[i]), std::as_const(next[i]))) {
      ++i;
      continue;
    }
    qsizetype last = i;
    rows[i] = std::move(next[i]);
    while (last + 1 < rows.size() &&
           !same(std::as_const(rows[last + 1]), std::as_const(next[last + 1]))) {
      ++last;
      rows[last] = std::move(next[last]);
    }
    emit model.dataChanged(model.index(int(i), 0, parent),
                           model.index(int(last), lastColumn, parent), roles);
    update.changed += last - i + 1;
    i = last + 1;
  }
  return update;
}

}  // namespace sorvella::platform
