/*
 * Keeps the search and selection of each tracks table and produces the rows it shows. A new search
 * text puts a new filter in the state, and that filter picks the member of filteredTracksProvider
 * whose build searches and sorts on a worker. Clicks, playback and deletion start from one
 * snapshot of the current rows, while the selection holds track ids, because row positions shift
 * when the rows are rebuilt. Changes are made on a copy of the state, which setState then
 * publishes whole. selectedIds must stay ascending, since isSelected is a binary search.
 */
#include "features/tracks_table/tracks_table_state.h"

#include <qcoro/qcorofuture.h>
#include <QSet>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <random>

#include "features/tracks_table/held_modifiers.h"
#include "features/tracks_table/tracks_table_config_provider.h"
#include "platform/channels/crash_reports.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/tracks.h"

namespace sorvella {

namespace {

constexpr int kPlayFollowingRows = 100;
// Counts draws, not tracks: a repeated draw is dropped and not replaced.
constexpr int kRandomDraws = 100;

// Adds ids given in any order and keeps the result ascending without repeats: {3, 7} and {9, 7, 5}
// give {3, 5, 7, 9}.
QList<qint64> mergedIds(const QList<qint64>& sorted, QList<qint64> more) {
  std::sort(more.begin(), more.end());
  QList<qint64> out;
  out.reserve(sorted.size() + more.size());
  std::set_union(sorted.begin(), sorted.end(), more.begin(), more.end(), std::back_inserter(out));
  // set_union joins matches between the two lists, but an id repeated inside one of them would
  // still come out twice.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

bool TracksTableState::isSelected(qint64 id) const {
  return std::binary_search(selectedIds.begin(), selectedIds.end(), id);
}

QString TracksTableState::toString() const {
  QStringList ids;
  for (qint64 id : selectedIds) ids << QString::number(id);
  return "TracksTableState(filter: " + filter.toString() + ", selectedIds: {" + ids.join(", ") +
         "}, tabelKey: " + tabelKey.toString() + ", lastSelectedId: " +
         (lastSelectedId ? QString::number(*lastSelectedId) : QStringLiteral("null")) + ")";
}

const platform::Provider<PlayTracks> tracksTablePlayTracksProvider =
    platform::Provider<PlayTracks>::keepAlive(
        "tracksTablePlayTracksProvider", [](platform::Ref& ref) -> PlayTracks {
          // The returned function is called after this builder has ended, so it captures the
          // container and not the ref parameter.
          platform::ProviderContainer* container = &ref.container();
          return [container](const QList<Track>& tracks) {
            platform::runDetached(container->notifier(appStateProvider)
                                      .setTracks(std::vector<Track>(tracks.begin(), tracks.end())),
                                  QStringLiteral("Playing from the tracks table"));
          };
        });

QCoro::Task<TrackRows> FilteredTracks::build(platform::Ref& ref) {
  // Only the sort keys: resizing, moving or hiding columns never sorts the rows again.
  const QList<TrackTableColumnSort> sort = ref.select(
      tracksTableConfigProvider, [](const TracksTableConfiguration& c) { return c.sort(); });
  // Both dependencies are registered before the first co_await, while the build cannot yet have
  // been suspended.
  auto indexTask = ref.watchFuture(tracksTableIndexProvider);
  std::shared_ptr<const TracksTableIndex> index = co_await std::move(indexTask);
  if (!ref.mounted()) co_return TrackRows();  // superseded while waiting; the result is dropped
  // The short path needs equal sort keys and an index that keeps the earlier order; a first build
  // has no made_ and goes on to the worker.
  if (made_ && made_->sort == sort && index->keepsOrderOf(made_->rows.index().get(), sort)) {
    // The same tracks in the same order; only values no sort key reads changed.
    TrackRows rows = made_->rows.withIndex(std::move(index));
    // Stored with the new index, so that the next rebuild compares against this one.
    made_ = Made{rows, sort};
    co_return rows;
  }
  // A search that nobody waits for any more (the next key came, the view went) stops where it
  // is rather than keep a worker busy.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  ref.onDispose([cancelled] { cancelled->store(true); });
  // The worker has its own copies of the text and sort keys and shares ownership of the index and
  // the flag, so the raw flag pointer stays valid while the search runs.
  auto searching = QtConcurrent::run([index, search = filter_.search, sort, cancelled] {
    return index->rows(search, sort, cancelled.get());
  });
  std::shared_ptr<const std::vector<int>> order = co_await searching;
  if (!order) co_return TrackRows();  // cancelled: this build is superseded or disposed
  TrackRows rows(std::move(index), std::move(order));
  // A superseded build can still reach this point and must not replace made_ with its older rows.
  if (ref.mounted()) {
    made_ = Made{rows, sort};
    // Watched from here on by this list: an index made ahead for the table needs no other hold.
    tracksTableIndexTaken(ref.container());
  }
  co_return rows;
}

QList<Track> buildSelectedTracks(platform::Ref& ref, const TracksTableKey& key) {
  // Only the ids are selected, so a state change that leaves them equal, such as a moved anchor,
  // does not cause a rebuild through this dependency.
  const QList<qint64> ids =
      ref.select(tracksTableProvider(key), [](const TracksTableState& s) { return s.selectedIds; });
  const auto catalogue = ref.watch(tracksProvider);
  QList<Track> out;
  if (!catalogue.hasData()) return out;
  const auto& byId = catalogue.value()->tracksById;
  for (qint64 id : ids) {
    if (const Track* t = byId.find(id)) out.append(*t);
  }
  return out;
}

// ---------------------------------------------------------------- TracksTable

TracksTableState TracksTable::build(platform::Ref&) {
  return TracksTableState{{}, {}, key_, std::nullopt};
}

TrackRows TracksTable::currentRows() {
  const auto value = ref().read(filteredTracksProvider(state().filter));
  return value.value() ? *value.value() : TrackRows();
}

// Walks the rows rather than the selection, so the ids are met in table order and need the final
// sort.
QList<qint64> TracksTable::visibleSelectedIds() {
  const TracksTableState& at = state();
  QList<qint64> ids;
  if (at.selectedIds.isEmpty()) return ids;
  const TrackRows rows = currentRows();
  for (int row = 0, n = rows.size(); row < n; ++row) {
    const qint64 id = rows.at(row).id;
    if (at.isSelected(id)) ids.append(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Shift is tested before Ctrl, so holding both extends the range. Shift without an anchor among
// the rows acts as a Ctrl click or a plain click.
void TracksTable::onClickTrack(int index) {
  const TrackRows rows = currentRows();
  if (!rows.contains(index)) return;
  const qint64 id = rows.at(index).id;
  TracksTableState next = state();
  const Qt::KeyboardModifiers modifiers = heldModifiers();
  const int anchor = next.lastSelectedId ? rows.rowOf(*next.lastSelectedId) : -1;
  if (modifiers.testFlag(Qt::ShiftModifier) && anchor >= 0) {
    QList<qint64> range;
    // The anchor may lie on either side: with the anchor at row 5 and a click on row 2, rows 2 to
    // 5 join the selection and row 2 holds the new anchor.
    for (int row = std::min(anchor, index), to = std::max(anchor, index); row <= to; ++row) {
      range.append(rows.at(row).id);
    }
    next.selectedIds = mergedIds(next.selectedIds, std::move(range));
    next.lastSelectedId = id;
  } else if (modifiers.testFlag(Qt::ControlModifier)) {
    if (next.isSelected(id)) {
      // Ids do not repeat, so removing one is enough, and the order holds. The anchor stays where
      // it was.
      next.selectedIds.removeOne(id);
    } else {
      next.selectedIds = mergedIds(next.selectedIds, {id});
      next.lastSelectedId = id;
    }
  } else {
    next.selectedIds = {id};
    next.lastSelectedId = id;
  }
  setState(std::move(next));
}

void TracksTable::playFromIndex(int index) {
  const TrackRows rows = currentRows();
  if (!rows.contains(index)) return;
  // The end is capped at the last row: of 250 rows, index 10 ends at 110 and index 200 ends at
  // 249.
  const QList<Track> tracks =
      rows.tracks(index, std::min(rows.size() - 1, index + kPlayFollowingRows));
  ref().read(tracksTablePlayTracksProvider)(tracks);
}

void TracksTable::playRandomTracks() {
  const TrackRows rows = currentRows();
  // The distribution includes both bounds, so an empty list would give it the invalid range 0 to
  // -1.
  if (rows.isEmpty()) return;
  std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, rows.size() - 1);
  QList<Track> tracks;
  QSet<qint64> drawn;
  for (int i = 0; i < kRandomDraws; ++i) {
    const Track& t = rows.at(pick(generator));
    if (drawn.contains(t.id)) continue;
    drawn.insert(t.id);
    tracks.append(t);
  }
  ref().read(tracksTablePlayTracksProvider)(tracks);
}

QCoro::Task<void> TracksTable::performDelete() {
  // Only what the user can see: a selected track that a search or a reload has taken out of
  // the rows is not deleted.
  QList<qint64> ids = visibleSelectedIds();
  // The table may be disposed during the deletion; this shared flag can still be read afterwards
  // without touching the object.
  auto alive = std::make_shared<bool>(true);
  ref().onDispose([alive] { *alive = false; });
  if (!ids.isEmpty()) {
    // A named task: see the note on GCC 12 and temporaries in co_await expressions above.
    QCoro::Task<void> deleting = ref().notifier(tracksProvider).deleteTracks(std::move(ids));
    co_await std::move(deleting);
  }
  if (!*alive) co_return;
  // Read after the wait, so a search set meanwhile is kept. The whole selection goes, including
  // ids that were not visible and so not deleted.
  TracksTableState next = state();
  next.selectedIds.clear();
  next.lastSelectedId.reset();
  setState(std::move(next));
}

void TracksTable::deselectAll() {
  TracksTableState next = state();
  next.selectedIds.clear();
  next.lastSelectedId.reset();
  setState(std::move(next));
}

void TracksTable::setSearch(const QString& text) {
  TracksTableState next = state();
  next.filter = TracksFilter{text};
  next.selectedIds.clear();
  next.lastSelectedId.reset();
  setState(std::move(next));
}

}  // namespace sorvella
