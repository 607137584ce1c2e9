#include "features/tracks_table/tracks_table_model.h"

#include <qcoro/qcorofuture.h>
#include <QScopeGuard>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "core/log.h"
#include "features/tracks_table/tracks_table_cells.h"
#include "features/tracks_table/tracks_table_config_provider.h"
#include "features/tracks_table/tracks_table_follow.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

namespace {

std::optional<TrackTableColumn> columnOf(int value) {
  if (value < 0 || value >= kTrackTableColumnCount) return std::nullopt;
  return TrackTableColumn(value);
}

QCoro::Task<void> deleteSelectedTracks(TracksTableModel* model, std::shared_ptr<bool> alive,
                                       TracksTable* table) {
  try {
    co_await table->performDelete();
  } catch (...) {
    // Nothing is shown: the failure goes to the global handlers, the selection stays.
    const auto error = std::current_exception();
    platform::reportUnhandledError(error, QStringLiteral("Deleting the selected tracks"));
    if (*alive) emit model->deleteFailed(describeError(error));
  }
}

// Past this many rows the rows are keyed on a worker: keying a million of them would hold the UI
// thread for several frames.
constexpr int kPlannedOnWorker = 20000;

}  // namespace

TracksTableModel::TracksTableModel(QObject* parent)
    : QAbstractListModel(parent),
      key_(TracksTableKey::create()),
      state_{{}, {}, key_, std::nullopt} {
  attach();
}

TracksTableModel::~TracksTableModel() {
  *alive_ = false;
  TracksTableViews::unmount(key_);
}

void TracksTableModel::attach() {
  container_ = platform::containerForQml();
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral("TracksTableModel: no provider container");
    return;
  }
  TracksTableViews::mount(key_, [this] { return viewWidth_; });
  configSub_ = container_->listen(
      tracksTableConfigProvider,
      [this](const std::optional<TracksTableConfiguration>&, const TracksTableConfiguration& next) {
        const QVariantList order = columnOrder();
        config_ = next;
        const bool cellsChanged = columnOrder() != order;
        emit columnsChanged();
        if (cellsChanged) emit columnOrderChanged();
        if (cellsChanged && !rows_.isEmpty())
          emit dataChanged(index(0), index(rows_.size() - 1), {CellsRole});
      },
      true);
  stateSub_ = container_->listen(
      tracksTableProvider(key_),
      [this](const std::optional<TracksTableState>&, const TracksTableState& next) {
        stateChanged(next);
      },
      true);
}

void TracksTableModel::stateChanged(const TracksTableState& next) {
  const bool filterChanged = next.filter != state_.filter || !rowsSub_.active();
  const bool selectionMoved = next.selectedIds != state_.selectedIds;
  state_ = next;
  if (filterChanged) {
    emit searchChanged();
    watchRows();
  }
  if (selectionMoved) {
    emit selectionChanged();
    if (!rows_.isEmpty()) emit dataChanged(index(0), index(rows_.size() - 1), {SelectedRole});
    updateListedSelection();
  }
}

void TracksTableModel::updateListedSelection() {
  bool listed = false;
  if (!state_.selectedIds.isEmpty()) {
    for (int row = 0, n = rows_.size(); row < n && !listed; ++row) {
      listed = state_.isSelected(rows_.at(row).id);
    }
  }
  if (listed == listedSelection_) return;
  listedSelection_ = listed;
  emit listedSelectionChanged();
}

void TracksTableModel::watchRows() {
  rowsSub_ = container_->listen(
      filteredTracksProvider(state_.filter),
      [this](const std::optional<platform::AsyncValue<TrackRows>>&,
             const platform::AsyncValue<TrackRows>& v) { rowsChanged(v); },
      true);
}

void TracksTableModel::rowsChanged(const platform::AsyncValue<TrackRows>& value) {
  // While rows are computed (a new search, a new order, a reload) the rows shown stay on
  // screen, so typing does not blink the table; a failed load shows none.
  if (value.isLoading()) return;
  const TrackRows next = !value.hasError() && value.value() ? *value.value() : TrackRows();
  // Told after the rows are in, so that what follows it sees them.
  const bool first = !loaded_;
  loaded_ = true;
  const auto tellLoaded = qScopeGuard([this, first] {
    if (first) emit loadedChanged();
  });
  // Whatever was on its way to the screen is superseded by these rows.
  const quint64 generation = ++rowsGeneration_;
  if (next == rows_) return;
  // Rows of another search or another order are not the rows shown changed: they are changed
  // in place below, at the cost of the views' place.
  const bool sameQuery = shownFilter_ == state_.filter && shownSort_ == config_.sort();
  shownFilter_ = state_.filter;
  shownSort_ = config_.sort();
  if (followPatch(next)) {
    updateListedSelection();
    return;
  }
  if (sameQuery && !rows_.isEmpty() && !next.isEmpty()) {
    if (std::max(rows_.size(), next.size()) > kPlannedOnWorker) {
      // The rows shown stay until the plan is made.
      followOnWorker(generation, next);
      return;
    }
    if (std::optional<FollowPlan> plan = planFollow(rows_, next, *idsByPlace_)) {
      takePlan(next, std::move(*plan));
      return;
    }
  }
  changeInPlace(next);
}

QCoro::Task<void> TracksTableModel::followOnWorker(quint64 generation, TrackRows next) {
  const std::shared_ptr<bool> alive = alive_;
  auto planning = QtConcurrent::run(
      [shown = rows_, next, ids = idsByPlace_] { return planFollow(shown, next, *ids); });
  std::optional<FollowPlan> plan = co_await planning;
  if (!*alive || generation != rowsGeneration_) co_return;
  if (plan)
    takePlan(next, std::move(*plan));
  else
    changeInPlace(next);
}

void TracksTableModel::takePlan(const TrackRows& next, FollowPlan plan) {
  const int before = rows_.size();
  applyFollow(*this, rows_, next, std::move(plan));
  if (rows_.size() != before) emit countChanged();
  updateListedSelection();
}

void TracksTableModel::changeInPlace(const TrackRows& next) {
  // Rows are changed in place rather than reset, so the list keeps its scroll position.
  const int before = rows_.size();
  const int after = next.size();
  if (after < before) {
    beginRemoveRows({}, after, before - 1);
    rows_ = next;
    endRemoveRows();
  } else if (after > before) {
    beginInsertRows({}, before, after - 1);
    rows_ = next;
    endInsertRows();
  } else {
    rows_ = next;
  }
  const int kept = std::min(before, after);
  if (kept > 0) emit dataChanged(index(0), index(kept - 1));
  if (before != after) emit countChanged();
  updateListedSelection();
}

bool TracksTableModel::followPatch(const TrackRows& next) {
  if (!rows_.index() || !next.index() || rows_.size() != next.size()) return false;
  const std::optional<std::vector<int>> changed = next.index()->changedSince(rows_.index().get());
  if (!changed) return false;
  const std::vector<int>& before = *rows_.order();
  const std::vector<int>& after = *next.order();
  std::vector<bool> isChanged(size_t(next.index()->size()), false);
  for (int c : *changed) isChanged[size_t(c)] = true;
  // The tracks whose values changed, by their row now.
  std::vector<std::pair<int, int>> moved;  // (row after, track)
  if (rows_.order() != next.order()) {
    // Only changed tracks may have moved: the others keep their order, and every changed
    // track listed before is listed after (searched texts do not change in a patch).
    size_t i = 0, j = 0;
    while (true) {
      while (i < before.size() && isChanged[size_t(before[i])]) ++i;
      while (j < after.size() && isChanged[size_t(after[j])]) ++j;
      if (i == before.size() || j == after.size()) break;
      if (before[i] != after[j]) return false;
      ++i;
      ++j;
    }
    if (i != before.size() || j != after.size()) return false;
    for (size_t r = 0; r < after.size(); ++r) {
      if (isChanged[size_t(after[r])]) moved.emplace_back(int(r), after[r]);
    }
    // Each move is a pass over the rows: past a few, the rows are replaced as a whole.
    constexpr size_t kMostMoves = 32;
    if (moved.size() > kMostMoves) return false;
  }
  if (!moved.empty()) {
    // Each changed track goes right after the row that comes before it in the new order,
    // in the order of the new rows, so every step is a single move.
    auto order = std::make_shared<std::vector<int>>(before);
    rows_ = TrackRows(next.index(), order);
    const auto rowOfTrack = [&order](int track) {
      return int(std::find(order->begin(), order->end(), track) - order->begin());
    };
    for (const auto& [target, track] : moved) {
      const int from = rowOfTrack(track);
      if (from == int(order->size())) return false;
      const int destination = target == 0 ? 0 : rowOfTrack(after[size_t(target - 1)]) + 1;
      if (destination == from || destination == from + 1) continue;
      beginMoveRows({}, from, from, {}, destination);
      const int to = destination > from ? destination - 1 : destination;
      order->erase(order->begin() + from);
      order->insert(order->begin() + to, track);
      endMoveRows();
    }
  }
  rows_ = next;
  // The changed rows show their new values (a track the search does not list has no row).
  if (changed->size() <= 64) {
    for (int c : *changed) {
      const auto at = std::find(after.begin(), after.end(), c);
      if (at != after.end())
        emit dataChanged(index(int(at - after.begin())), index(int(at - after.begin())));
    }
  } else {
    for (int r = 0, n = int(after.size()); r < n;) {
      if (!isChanged[size_t(after[size_t(r)])]) {
        ++r;
        continue;
      }
      int last = r;
      while (last + 1 < n && isChanged[size_t(after[size_t(last + 1)])]) ++last;
      emit dataChanged(index(r), index(last));
      r = last + 1;
    }
  }
  return true;
}

int TracksTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_.size();
}

QVariant TracksTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !rows_.contains(index.row())) return {};
  const Track& track = rows_.at(index.row());
  switch (role) {
    case TrackIdRole:
      return track.id;
    case SelectedRole:
      return state_.isSelected(track.id);
    case CellsRole: {
      QStringList cells;
      cells.reserve(config_.columns().size());
      for (const auto& c : config_.columns()) cells << TracksTableCells::text(track, c.column);
      return cells;
    }
    default:
      return {};
  }
}

QHash<int, QByteArray> TracksTableModel::roleNames() const {
  return {{TrackIdRole, "trackId"}, {SelectedRole, "selected"}, {CellsRole, "cells"}};
}

void TracksTableModel::setViewWidth(double width) {
  if (width == viewWidth_) return;
  viewWidth_ = width;
  emit viewWidthChanged();
}

QVariantList TracksTableModel::columnOrder() const {
  QVariantList out;
  for (const auto& c : config_.columns()) out << static_cast<int>(c.column);
  return out;
}

QVariantList TracksTableModel::columns() const {
  QVariantList out;
  for (const auto& c : config_.columns()) {
    const auto sort = config_.sortOf(c.column);
    out << QVariantMap{{"column", int(c.column)},
                       {"label", TracksTableCells::headerLabel(c.column)},
                       {"flex", double(c.width)},
                       {"alignEnd", TracksTableCells::alignsEnd(c.column)},
                       {"sortArrow", !sort                          ? QString()
                                     : sort->mode == SortMode::desc ? "up"
                                                                    : "down"}};
  }
  return out;
}

QVariantList TracksTableModel::chooserColumns() const {
  QVariantList out;
  for (TrackTableColumn c : allTrackTableColumns()) {
    out << QVariantMap{{"column", int(c)},
                       {"label", TracksTableCells::chooserLabel(c)},
                       {"shown", config_.indexOf(c) >= 0}};
  }
  return out;
}

TracksTable& TracksTableModel::table() {
  return container_->notifier(tracksTableProvider(key_));
}

int TracksTableModel::currentRowOf(int row) {
  if (!rows_.contains(row)) return -1;
  const TrackRows current = table().currentRows();
  return current == rows_ ? row : current.rowOf(rows_.at(row).id);
}

void TracksTableModel::clickRow(int row) {
  if (container_) table().onClickTrack(currentRowOf(row));
}

void TracksTableModel::doubleClickRow(int row) {
  if (container_) table().playFromIndex(currentRowOf(row));
}

void TracksTableModel::clickHeader(int column) {
  if (auto c = columnOf(column); c && container_)
    container_->notifier(tracksTableConfigProvider).setSortField(*c);
}

void TracksTableModel::toggleColumn(int column) {
  if (auto c = columnOf(column); c && container_)
    container_->notifier(tracksTableConfigProvider).toggleColumn(*c);
}

void TracksTableModel::dropColumn(int dragged, int target) {
  auto a = columnOf(dragged);
  auto b = columnOf(target);
  if (a && b && container_) container_->notifier(tracksTableConfigProvider).dropColumn(*a, *b);
}

void TracksTableModel::resizeColumn(int index, double dx) {
  if (container_) container_->notifier(tracksTableConfigProvider).resizeColumn(index, key_, dx);
}

void TracksTableModel::setSearch(const QString& text) {
  if (container_) table().setSearch(text);
}

void TracksTableModel::deselectAll() {
  if (container_) table().deselectAll();
}

void TracksTableModel::playRandom() {
  if (container_) table().playRandomTracks();
}

void TracksTableModel::deleteSelected() {
  if (container_) deleteSelectedTracks(this, alive_, &table());
}

QVariantList TracksTableModel::selectedTrackIds() const {
  QVariantList out;
  if (!container_) return out;
  for (qint64 id : container_->notifier(tracksTableProvider(key_)).visibleSelectedIds()) out << id;
  return out;
}

QVariantList TracksTableModel::menuTrackIds(int row) const {
  QVariantList out = selectedTrackIds();
  if (out.isEmpty() && rows_.contains(row)) out << rows_.at(row).id;
  return out;
}

}  // namespace sorvella
