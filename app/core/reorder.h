// Moving one entry of a list to where a dragged row was dropped.
#pragma once

#include <QList>
#include <utility>

namespace sorvella {

// A dragged row reports its new index counted in the list before the move, so a row dropped
// below its old place comes one too high: this is the index it takes once it is out of the way.
constexpr int reorderedIndex(int oldIndex, int newIndex) {
  return oldIndex < newIndex ? newIndex - 1 : newIndex;
}

// The list with the entry at `oldIndex` moved to the drop index `newIndex` (as above); indexes
// outside the list change nothing, and a drop index past the end means the end.
template <typename T>
QList<T> reorderedList(QList<T> list, int oldIndex, int newIndex) {
  const int n = int(list.size());
  if (oldIndex < 0 || oldIndex >= n || newIndex < 0) return list;
  if (newIndex > n) newIndex = n;
  T moved = list.takeAt(oldIndex);
  list.insert(reorderedIndex(oldIndex, newIndex), std::move(moved));
  return list;
}

}  // namespace sorvella
