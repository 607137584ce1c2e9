// `TracksTableModel`: the C++ half of one tracks-table view. It owns the view's key, watches
// the view's table state, its rows and the shared configuration in the root container, and
// hands the rows to QML as a list model (one role per row for all visible cells, so a
// delegate binds to one value per row). Every gesture of the view is one call here.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QAbstractListModel>
#include <QVariantList>
#include <optional>

#include "features/tracks_table/tracks_table_follow.h"
#include "features/tracks_table/tracks_table_state.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

class TracksTableModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TracksTableKey tableKey READ tableKey CONSTANT)
  Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY viewWidthChanged)
  Q_PROPERTY(QVariantList columns READ columns NOTIFY columnsChanged)
  Q_PROPERTY(QVariantList columnOrder READ columnOrder NOTIFY columnOrderChanged)
  Q_PROPERTY(QVariantList chooserColumns READ chooserColumns NOTIFY columnsChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
  // Whether a selected track is among the rows listed now: what "Edit tags" and "Delete" act
  // on. A selection can outlive its rows (a file removed on disk, a reload).
  Q_PROPERTY(bool hasListedSelection READ hasListedSelection NOTIFY listedSelectionChanged)
  Q_PROPERTY(QString search READ search NOTIFY searchChanged)
  // Whether rows (or their failure) have come at least once: false only while the first ones
  // are computed.
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

 public:
  enum Role { TrackIdRole = Qt::UserRole + 1, SelectedRole, CellsRole };

  explicit TracksTableModel(QObject* parent = nullptr);
  ~TracksTableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  const TracksTableKey& tableKey() const { return key_; }
  double viewWidth() const { return viewWidth_; }
  void setViewWidth(double width);
  // Per visible column, left to right: column (its number), label, flex, alignEnd, and
  // sortArrow: "" when it is no sort key, "up" for descending, "down" for ascending.
  QVariantList columns() const;
  // The visible columns' numbers, left to right. It changes only when columns are shown,
  // hidden or moved, not when they are resized, so views built per column outlive a resize
  // drag (and the drag's pointer grab with them).
  QVariantList columnOrder() const;
  // All 17 columns in order: column, label, shown.
  QVariantList chooserColumns() const;
  int count() const { return rows_.size(); }
  bool hasSelection() const { return !state_.selectedIds.isEmpty(); }
  bool hasListedSelection() const { return listedSelection_; }
  QString search() const { return state_.filter.search; }
  bool loaded() const { return loaded_; }

  // The table's gestures.
  Q_INVOKABLE void clickRow(int row);
  Q_INVOKABLE void doubleClickRow(int row);
  Q_INVOKABLE void clickHeader(int column);
  Q_INVOKABLE void toggleColumn(int column);
  Q_INVOKABLE void dropColumn(int dragged, int target);
  Q_INVOKABLE void resizeColumn(int index, double dx);
  // The controls bar's.
  Q_INVOKABLE void setSearch(const QString& text);
  Q_INVOKABLE void deselectAll();
  Q_INVOKABLE void playRandom();
  Q_INVOKABLE void deleteSelected();
  // The selected ids among the current rows, ascending (for "Edit tags").
  Q_INVOKABLE QVariantList selectedTrackIds() const;
  // The tracks a row's menu acts on: the selected ones among the current rows, or the row's
  // own track when none of those is selected. Their ids, ascending.
  Q_INVOKABLE QVariantList menuTrackIds(int row) const;

 signals:
  void viewWidthChanged();
  void columnsChanged();
  void columnOrderChanged();
  void countChanged();
  void selectionChanged();
  void listedSelectionChanged();
  void searchChanged();
  void loadedChanged();
  // A delete that failed; the selection is kept.
  void deleteFailed(const QString& message);

 private:
  void attach();
  void stateChanged(const TracksTableState& next);
  void watchRows();
  void rowsChanged(const platform::AsyncValue<TrackRows>& value);
  // Follows rows over an index patched from the one shown (a play, a rating): the changed
  // rows report their new values, and those a sort by a changed value moved are moved. False
  // when the rows are not such a patch of the rows shown.
  bool followPatch(const TrackRows& next);
  // Follows rows of the same search and order by track id, the plan made on a worker.
  QCoro::Task<void> followOnWorker(quint64 generation, TrackRows next);
  void takePlan(const TrackRows& next, FollowPlan plan);
  // The rows replaced by `next` row for row, those past the shorter list inserted or removed at
  // the end: for rows not worth following (another search, another order).
  void changeInPlace(const TrackRows& next);
  void updateListedSelection();
  // The row of the table's current rows that shows the track of the row shown at `row` (-1 for
  // none): while a change of the rows is followed the rows shown are still the ones before, and
  // a click acts on the track the user saw.
  int currentRowOf(int row);
  TracksTable& table();

  TracksTableKey key_;
  double viewWidth_ = 0;
  platform::ProviderContainer* container_ = nullptr;
  TracksTableState state_;
  TrackRows rows_;
  // The search and the sort keys of the rows shown.
  TracksFilter shownFilter_;
  QList<TrackTableColumnSort> shownSort_;
  std::shared_ptr<TrackIdsByPlace> idsByPlace_ = std::make_shared<TrackIdsByPlace>();
  // Counts the rows that came, so that a plan made for rows since superseded is dropped.
  quint64 rowsGeneration_ = 0;
  TracksTableConfiguration config_;
  bool listedSelection_ = false;
  bool loaded_ = false;
  platform::Subscription stateSub_;
  platform::Subscription rowsSub_;
  platform::Subscription configSub_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sorvella
