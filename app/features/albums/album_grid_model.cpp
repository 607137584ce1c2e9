#include "features/albums/album_grid_model.h"

#include <QRandomGenerator>
#include <algorithm>
#include <map>

#include "core/log.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "providers/app_state_persistence.h"
#include "providers/playback/app_state_notifier.h"

namespace sorvella {

QList<AlbumGridRow> albumGridRows(const QList<Album>& albums, bool grouped, SortMode order,
                                  int columns) {
  columns = std::max(1, columns);
  QList<AlbumGridRow> rows;
  const auto addTiles = [&](qsizetype first, qsizetype count) {
    for (qsizetype i = 0; i < count; i += columns)
      rows.append({false, 0, first + i, std::min<qsizetype>(columns, count - i)});
  };
  if (!grouped) {
    addTiles(0, albums.size());
    return rows;
  }
  // The albums of one year lie together only when the list is sorted by year, which grouping
  // requires; runs are still merged by year so that an unsorted list groups as well.
  std::map<qint64, QList<qsizetype>> byYear;
  for (qsizetype i = 0; i < albums.size(); ++i) byYear[albums[i].year.value_or(0)].append(i);
  const auto emitGroup = [&](qint64 year, const QList<qsizetype>& indexes) {
    rows.append({true, year, 0, 0});
    // Indexes of one group are contiguous in a year-sorted list.
    const bool contiguous = indexes.back() - indexes.front() + 1 == indexes.size();
    if (contiguous) {
      addTiles(indexes.front(), indexes.size());
    } else {
      for (qsizetype i : indexes) rows.append({false, 0, i, 1});
    }
  };
  if (order == SortMode::asc) {
    for (const auto& [year, indexes] : byYear) emitGroup(year, indexes);
  } else {
    for (auto it = byYear.rbegin(); it != byYear.rend(); ++it) emitGroup(it->first, it->second);
  }
  return rows;
}

AlbumGridLayout albumGridLayout(double windowWidth, double available,
                                std::optional<qint64> gridSize) {
  AlbumGridLayout l;
  if (windowWidth < 600) {
    l.columns = 2;
    l.rowSpacing = 8;
    l.columnSpacing = 16;
  } else {
    const double step = windowWidth >= 1200 && windowWidth < 1600 ? 24 : 16;
    const double maxWidth = 178 + double(gridSize.value_or(3)) * step;
    l.rowSpacing = 16;
    l.columnSpacing = 16;
    l.columns =
        std::max(1, int(std::ceil((available + l.columnSpacing) / (maxWidth + l.columnSpacing))));
  }
  l.tileWidth = std::max(0.0, (available - (l.columns - 1) * l.columnSpacing) / l.columns);
  return l;
}

SortMode nextSortOrder(MusicSortField current, SortMode currentOrder, MusicSortField chosen) {
  return chosen == current && currentOrder == SortMode::desc ? SortMode::asc : SortMode::desc;
}

AlbumGridModel::AlbumGridModel(QObject* parent) : QAbstractListModel(parent) {}

AlbumGridModel::~AlbumGridModel() = default;

void AlbumGridModel::componentComplete() {
  container_ = platform::containerForQml();
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral("AlbumGridModel: no provider container");
    return;
  }
  search_ = albumsFilterFromVariant(filter_);
  // The sort last chosen in any grid, when the settings row is there and names one.
  const auto& settings = container_->read(appStatePersistenceProvider);
  if (settings.hasData()) {
    const AppStatePersistenceData& row = *settings.value();
    if (useSavedSort_ && row.lastAlbumSortField)
      if (const auto f = musicSortFieldFromName(*row.lastAlbumSortField)) search_.sortField = *f;
    if (useSavedSort_ && row.lastAlbumSortOrder)
      if (const auto m = sortModeFromName(*row.lastAlbumSortOrder)) search_.sortOrder = *m;
    gridSize_ = row.albumGridSize;
  }
  sizeSub_ = container_->listenSelect(
      appStatePersistenceProvider,
      [](const platform::AsyncValue<AppStatePersistenceData>& v) {
        return v.hasData() ? v.value()->albumGridSize : std::optional<qint64>();
      },
      [this](const auto&, const std::optional<qint64>& size) {
        gridSize_ = size;
        relayout();
      });
  emit sortChanged();
  watchAlbums();
}

void AlbumGridModel::watchAlbums() {
  if (!container_) return;
  albumsSub_ = container_->listen(
      filteredAlbumsProvider(search_),
      [this](const auto&, const platform::AsyncValue<QList<Album>>& v) {
        if (v.isLoading()) return;
        albums_ = v.hasData() ? *v.value() : QList<Album>();
        emit albumsChanged();
        rebuildRows();
      },
      true);
}

bool AlbumGridModel::grouped() const {
  return search_.sortField == MusicSortField::year && groupByYear_ &&
         search_.match.value_or(QString()).isEmpty();
}

bool AlbumGridModel::laidOut() const {
  return windowWidth_ > 0 && viewWidth_ > 0;
}

// Rows wait for the view's width: rows made for a guessed column count are made again the
// moment the width arrives, and a view without a height yet fills its whole cache buffer
// with them.
void AlbumGridModel::rebuildRows() {
  rowsPending_ = false;
  beginResetModel();
  rows_ = laidOut() ? albumGridRows(albums_, grouped(), search_.sortOrder, layout_.columns)
                    : QList<AlbumGridRow>();
  endResetModel();
}

// A page being placed and sized passes through several widths in one turn (its implicit
// width, then the window's): the rows follow only the last of them, at the end of the turn.
void AlbumGridModel::relayout() {
  const AlbumGridLayout next = albumGridLayout(windowWidth_, viewWidth_, gridSize_);
  const bool columnsMoved = next.columns != layout_.columns;
  layout_ = next;
  emit layoutChanged();
  const bool shapeMoved = columnsMoved || rowsLaidOut_ != laidOut();
  rowsLaidOut_ = laidOut();
  if (!shapeMoved || rowsPending_) return;
  rowsPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (rowsPending_) rebuildRows();
      },
      Qt::QueuedConnection);
}

void AlbumGridModel::setGroupByYear(bool on) {
  if (on == groupByYear_) return;
  groupByYear_ = on;
  emit groupingChanged();
  if (container_) rebuildRows();
}

void AlbumGridModel::setWindowWidth(double w) {
  if (w == windowWidth_) return;
  windowWidth_ = w;
  relayout();
}

void AlbumGridModel::setViewWidth(double w) {
  if (w == viewWidth_) return;
  viewWidth_ = w;
  relayout();
}

QString AlbumGridModel::sortField() const {
  return nameOf(search_.sortField);
}
QString AlbumGridModel::sortOrder() const {
  return nameOf(search_.sortOrder);
}

QStringList AlbumGridModel::sortFields() const {
  QStringList out;
  for (MusicSortField f :
       {MusicSortField::album, MusicSortField::artist, MusicSortField::lastAdded,
        MusicSortField::lastModified, MusicSortField::lastPlayed, MusicSortField::mostPlayed,
        MusicSortField::rating, MusicSortField::year})
    out << nameOf(f);
  return out;
}

void AlbumGridModel::setFilter(const QString& text) {
  if (search_.match == text) return;
  search_.match = text;
  watchAlbums();
}

void AlbumGridModel::setSort(const QString& name) {
  const auto field = musicSortFieldFromName(name);
  if (!field) return;
  search_.sortOrder = nextSortOrder(search_.sortField, search_.sortOrder, *field);
  search_.sortField = *field;
  emit sortChanged();
  watchAlbums();
  if (!container_) return;
  const QString fieldName = nameOf(search_.sortField);
  const QString orderName = nameOf(search_.sortOrder);
  platform::runDetached(container_->notifier(appStatePersistenceProvider)
                            .updateValue([fieldName, orderName](const AppStatePersistenceData& d) {
                              AppStatePersistenceData next = d;
                              next.lastAlbumSortField = fieldName;
                              next.lastAlbumSortOrder = orderName;
                              return next;
                            }),
                        QStringLiteral("Storing the album sort"));
}

void AlbumGridModel::playRandomAlbum() {
  if (albums_.isEmpty() || !container_) return;
  const Album album = albums_[QRandomGenerator::global()->bounded(albums_.size())];
  platform::runDetached(container_->notifier(appStateProvider).playAlbum(album),
                        QStringLiteral("Playing an album"));
}

int AlbumGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant AlbumGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const AlbumGridRow& row = rows_[index.row()];
  switch (role) {
    case HeaderRole:
      return row.header;
    case YearRole:
      return row.year;
    case AlbumsRole: {
      QVariantList out;
      for (qsizetype i = row.first; i < row.first + row.count; ++i)
        out.append(QVariant::fromValue(albums_[i]));
      return out;
    }
  }
  return {};
}

QHash<int, QByteArray> AlbumGridModel::roleNames() const {
  return {{HeaderRole, "header"}, {YearRole, "year"}, {AlbumsRole, "albums"}};
}

}  // namespace sorvella
