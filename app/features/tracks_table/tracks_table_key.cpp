/*
 * Draws key serials from an atomic counter and keeps one process-wide map from key to width
 * function, which is called afresh on each lookup.
 */
#include "features/tracks_table/tracks_table_key.h"

#include <QHash>
#include <atomic>

namespace sorvella {

namespace {
QHash<TracksTableKey, TracksTableViews::Width>& mounted() {
  static QHash<TracksTableKey, TracksTableViews::Width> views;
  return views;
}
}  // namespace

TracksTableKey TracksTableKey::create() {
  // Starts at 1 because serial 0 marks the null key.
  static std::atomic<quint64> next{1};
  return TracksTableKey(next.fetch_add(1));
}

void TracksTableViews::mount(const TracksTableKey& key, Width width) {
  // Mounting a key again replaces its earlier function.
  mounted().insert(key, std::move(width));
}

void TracksTableViews::unmount(const TracksTableKey& key) {
  mounted().remove(key);
}

std::optional<double> TracksTableViews::widthOf(const TracksTableKey& key) {
  auto it = mounted().constFind(key);
  // An empty function also yields none, since calling it would throw.
  if (it == mounted().constEnd() || !*it) return std::nullopt;
  return (*it)();
}

}  // namespace sorvella
