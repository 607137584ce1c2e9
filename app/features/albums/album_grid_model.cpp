#include "features/albums/album_grid_model.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include <qcoro/qcorofuture.h>

#include "core/log.h"
#include "db/track_io.h"
#include "platform/channels/crash_reports.h"
#include "platform/models/keyed_list_diff.h"
#include "platform/reactive/qml_container.h"
#include "providers/app_state_persistence.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/track_art.h"

namespace sorvella {

namespace {
// What a row's tiles show: told whenever one of its albums changes.
const QList<int> tileRoles = {AlbumGridModel::AlbumsRole, AlbumGridModel::CoversRole,
                              AlbumGridModel::CountRole, AlbumGridModel::TitlesRole,
                              AlbumGridModel::ArtistsRole};
}  // namespace

QList<AlbumGridRow> albumGridRows(const AlbumList& albums, bool grouped, SortMode order,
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

QString albumTileTitle(const Album& album) {
  // Blank as a script's trim() sees it: the byte-order mark counts as white space too.
  const bool blank = std::all_of(album.title.cbegin(), album.title.cend(),
                                 [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); });
  if (blank) return QStringLiteral("* No Title *");
  QString shown = album.title;
  shown.replace(u'\r', u' ').replace(u'\n', u' ');
  return shown;
}

QString albumTileArtists(const Album& album) {
  if (album.allArtists.isEmpty()) return QStringLiteral("* No Artist *");
  return album.allArtists.values().join(QStringLiteral(", "));
}

SortMode nextSortOrder(MusicSortField current, SortMode currentOrder, MusicSortField chosen) {
  return chosen == current && currentOrder == SortMode::desc ? SortMode::asc : SortMode::desc;
}

AlbumGridModel::AlbumGridModel(QObject* parent) : QAbstractListModel(parent) {
  coverLookups_.setSingleShot(true);
  coverLookups_.setInterval(coverLookupMs);
  connect(&coverLookups_, &QTimer::timeout, this, &AlbumGridModel::lookUpShownCovers);
}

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
      [this](const auto&, const platform::AsyncValue<AlbumList>& v) {
        if (v.isLoading()) return;
        // The rows still point into the list before; it lives until they are moved on.
        const std::shared_ptr<const AlbumList> before = std::exchange(
            albums_, std::make_shared<const AlbumList>(v.hasData() ? *v.value() : AlbumList()));
        rebuildRows();
        emit albumsChanged();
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
QList<AlbumGridModel::ShownRow> AlbumGridModel::shownRows(const AlbumList& albums) const {
  QList<ShownRow> rows;
  if (!laidOut()) return rows;
  const QList<AlbumGridRow> made =
      albumGridRows(albums, grouped(), search_.sortOrder, layout_.columns);
  rows.reserve(made.size());
  for (const AlbumGridRow& row : made) rows.append({row, &albums});
  return rows;
}

void AlbumGridModel::rebuildRows() {
  rowsPending_ = false;
  if (!reshape_ && followInPlace()) return;
  QList<ShownRow> next = shownRows(*albums_);
  if (std::exchange(reshape_, false) || rows_.isEmpty() || next.isEmpty()) {
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
    return;
  }
  // A header is known by its year, a run of tiles by its first album; a run changes when one
  // of its albums does (the tiles then take their new albums and stay).
  const auto keyOf = [](const ShownRow& r) {
    return r.row.header
               ? std::pair(r.row.year, AlbumKey{})
               : std::pair(std::numeric_limits<qint64>::min(), r.albums->at(r.row.first).key);
  };
  const auto same = [](const ShownRow& a, const ShownRow& b) {
    if (a.row.header != b.row.header || a.row.count != b.row.count) return false;
    for (qsizetype i = 0; i < a.row.count; ++i) {
      const qsizetype at = a.row.first + i, bt = b.row.first + i;
      if (!a.albums->sameAlbum(at, *b.albums, bt) && !(a.albums->at(at) == b.albums->at(bt)))
        return false;
    }
    return true;
  };
  const QList<ShownRow> placed = next;
  platform::applyKeyedList(*this, rows_, std::move(next), keyOf, tileRoles, same);
  // Rows found alike still point into the list before: the same rows, in the new list.
  rows_ = placed;
}

bool AlbumGridModel::followInPlace() {
  // Every album where it was (a play or a rating patched the list in place): the rows keep
  // their shape and the rows holding a changed album are told so, without a pass that keys
  // every row.
  if (rows_.isEmpty() || !laidOut()) return false;
  const AlbumList* before = rows_.front().albums;
  const AlbumList& now = *albums_;
  if (before == &now) return true;
  if (before->size() != now.size()) return false;
  const bool byYear = grouped();
  std::vector<bool> changed(size_t(now.size()), false);
  bool any = false;
  for (qsizetype i = 0; i < now.size(); ++i) {
    if (before->sameAlbum(i, now, i)) continue;
    const Album& a = before->at(i);
    const Album& b = now.at(i);
    if (!(a.key == b.key) || (byYear && a.year != b.year)) return false;
    if (a == b) continue;
    changed[size_t(i)] = true;
    any = true;
  }
  for (ShownRow& row : rows_) row.albums = &now;
  if (!any) return true;
  for (qsizetype r = 0; r < rows_.size();) {
    const auto touched = [&](qsizetype at) {
      const AlbumGridRow& row = rows_[at].row;
      for (qsizetype i = row.first; i < row.first + row.count; ++i)
        if (changed[size_t(i)]) return true;
      return false;
    };
    if (!touched(r)) {
      ++r;
      continue;
    }
    qsizetype last = r;
    while (last + 1 < rows_.size() && touched(last + 1)) ++last;
    emit dataChanged(index(int(r)), index(int(last)), tileRoles);
    r = last + 1;
  }
  return true;
}

void AlbumGridModel::holdTop(int row) {
  heldTop_.reset();
  // Above the first row (the filter field): the view is at its top and stays there.
  if (row < 0) return;
  for (int r = row; r < rows_.size(); ++r) {
    if (!rows_[r].row.header && rows_[r].row.count > 0) {
      heldTop_ = rows_[r].albums->at(rows_[r].row.first).key;
      return;
    }
  }
}

int AlbumGridModel::heldTopRow() const {
  if (!heldTop_) return -1;
  for (int r = 0; r < rows_.size(); ++r) {
    const ShownRow& shown = rows_[r];
    for (qsizetype i = shown.row.first; i < shown.row.first + shown.row.count; ++i) {
      if (shown.albums->at(i).key == *heldTop_) {
        // A year's first run shows with its header.
        return r > 0 && rows_[r - 1].row.header && i == shown.row.first ? r - 1 : r;
      }
    }
  }
  return -1;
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
  if (!shapeMoved) return;
  reshape_ = true;
  if (rowsPending_) return;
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
  reshape_ = true;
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
  reshape_ = true;
  watchAlbums();
}

void AlbumGridModel::setSort(const QString& name) {
  const auto field = musicSortFieldFromName(name);
  if (!field) return;
  search_.sortOrder = nextSortOrder(search_.sortField, search_.sortOrder, *field);
  search_.sortField = *field;
  emit sortChanged();
  reshape_ = true;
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
  if (albums_->isEmpty() || !container_) return;
  const Album album = albums_->at(QRandomGenerator::global()->bounded(albums_->size()));
  platform::runDetached(container_->notifier(appStateProvider).playAlbum(album),
                        QStringLiteral("Playing an album"));
}

int AlbumGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant AlbumGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const AlbumGridRow& row = rows_[index.row()].row;
  const AlbumList& albums = *rows_[index.row()].albums;
  switch (role) {
    case HeaderRole:
      return row.header;
    case YearRole:
      return row.year;
    case AlbumsRole: {
      QVariantList out;
      for (qsizetype i = row.first; i < row.first + row.count; ++i)
        out.append(QVariant::fromValue(albums[i]));
      return out;
    }
    case CoversRole: {
      QVariantList out;
      for (qsizetype i = row.first; i < row.first + row.count; ++i)
        out.append(coverSource(albums[i], index.row()));
      return out;
    }
    case CountRole:
      return int(row.count);
    case TitlesRole: {
      QStringList out;
      for (qsizetype i = row.first; i < row.first + row.count; ++i)
        out.append(albumTileTitle(albums[i]));
      return out;
    }
    case ArtistsRole: {
      QStringList out;
      for (qsizetype i = row.first; i < row.first + row.count; ++i)
        out.append(albumTileArtists(albums[i]));
      return out;
    }
  }
  return {};
}

QHash<int, QByteArray> AlbumGridModel::roleNames() const {
  return {{HeaderRole, "header"},  {YearRole, "year"},   {AlbumsRole, "albums"},
          {CoversRole, "covers"},  {CountRole, "count"}, {TitlesRole, "titles"},
          {ArtistsRole, "artists"}};
}

// Asked for while the view makes a row: the lookup starts later, and the source is told to
// the row then, never from inside this call.
QUrl AlbumGridModel::coverSource(const Album& album, int row) const {
  if (album.tracks.isEmpty() || !container_) return {};
  const LocatedMedia media = TrackIO::media(album.tracks.front());
  auto [it, added] = covers_.try_emplace(media);
  Cover& cover = it->second;
  cover.row = row;
  cover.used = ++coverUses_;
  if (added) {
    keepFewCovers();
    askForCovers();
  }
  return cover.source;
}

void AlbumGridModel::askForCovers() const {
  if (!coverLookups_.isActive()) coverLookups_.start();
}

// Asked when the timer fires, between frames: the view has then laid out the rows it shows.
void AlbumGridModel::lookUpShownCovers() {
  shownRowsTold_ = false;
  emit shownRowsWanted();
  if (!shownRowsTold_) lookUpCovers(-1, -1);
}

void AlbumGridModel::lookUpCovers(int firstShown, int lastShown) {
  shownRowsTold_ = true;
  if (!container_) return;
  const bool known = firstShown >= 0 || lastShown >= 0;
  // A row's neighbours too: the next row a slow scroll shows.
  const int first = std::max(0, firstShown) - 1;
  const int last = (lastShown >= 0 ? lastShown : int(rows_.size())) + 1;
  for (auto& [media, cover] : covers_) {
    if (cover.watch.active() || (known && (cover.row < first || cover.row > last))) continue;
    cover.watch = container_->listen(
        trackArtProvider(media),
        [this, media = media](const auto&,
                              const platform::AsyncValue<std::optional<QString>>& art) {
          if (art.isLoading()) return;
          coverFileKnown(media, art.hasData() ? *art.value() : std::nullopt);
        },
        true);
  }
}

// Covers of rows passed by stay asked for: their rows may come into view again from the view's
// buffer without being asked for again.
void AlbumGridModel::viewMoved() {
  askForCovers();
}

void AlbumGridModel::keepFewCovers() const {
  // Trimmed in batches: a scroll asks for a row of new covers at a time.
  if (covers_.size() <= keptCovers + keptCovers / 4) return;
  std::vector<quint64> uses;
  uses.reserve(covers_.size());
  for (const auto& [media, cover] : covers_) uses.push_back(cover.used);
  std::nth_element(uses.begin(), uses.end() - keptCovers, uses.end());
  const quint64 oldestKept = *(uses.end() - keptCovers);
  std::erase_if(covers_,
                [oldestKept](const auto& entry) { return entry.second.used < oldestKept; });
}

void AlbumGridModel::coverFileKnown(const LocatedMedia& media, const std::optional<QString>& file) {
  const auto it = covers_.find(media);
  if (it == covers_.end()) return;
  Cover& cover = it->second;
  // The same file may have been written anew (a cover saved for the album): its source names
  // its new time, so it is made again whatever the file.
  cover.file = file.value_or(QString());
  platform::runDetached(makeCoverSource(media, cover.file, ++cover.making),
                        QStringLiteral("Showing a cover"));
}

// The source names the file's modification time, which is read on a worker like every other
// look at the disk.
QCoro::Task<void> AlbumGridModel::makeCoverSource(LocatedMedia media, QString file,
                                                  quint64 making) {
  QPointer<AlbumGridModel> self(this);
  QUrl source;
  if (!file.isEmpty()) {
    QFuture<QUrl> making = QtConcurrent::run(&CoverImageCacheManger::sizedImage, file);
    source = co_await making;
  }
  if (!self) co_return;
  const auto it = covers_.find(media);
  // Forgotten meanwhile, or another value came after this one.
  if (it == covers_.end() || it->second.making != making) co_return;
  Cover& cover = it->second;
  if (cover.source == source) co_return;
  cover.source = source;
  const int r = cover.row;
  if (r < 0 || r >= rows_.size()) co_return;
  const ShownRow& shown = rows_[r];
  for (qsizetype i = shown.row.first; i < shown.row.first + shown.row.count; ++i) {
    const Album& album = shown.albums->at(i);
    if (!album.tracks.isEmpty() && TrackIO::media(album.tracks.front()) == media) {
      emit dataChanged(index(r), index(r), {CoversRole});
      co_return;
    }
  }
}

}  // namespace sorvella
