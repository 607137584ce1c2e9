// `AlbumGridModel`: the C++ half of one album grid. It holds the grid's filter (the caller's
// criteria with the last sort chosen in any grid), watches the filtered albums in the root
// container and hands them to QML as rows: a year header, or up to `columns` album tiles, so
// the view is a plain virtualised list whatever the grouping. Each row also hands its tiles
// their covers as image sources ready to show, looked up off the UI thread for the rows the
// view has asked for, so a tile neither watches a provider nor looks at the disk.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/reactive/reactive.h"
#include "providers/albums_query.h"
#include "state/located_media.h"

namespace sorvella {

// One row of the grid: a year header, or a run of albums (indexes into the album list).
struct AlbumGridRow {
  bool header = false;
  qint64 year = 0;
  qsizetype first = 0;
  qsizetype count = 0;
  bool operator==(const AlbumGridRow&) const = default;
};

// The rows for `albums` in their order: with grouping, a header per year (a missing year
// counting as 0), groups ordered by year in `order`; `columns` at least 1.
QList<AlbumGridRow> albumGridRows(const AlbumList& albums, bool grouped, SortMode order,
                                  int columns);
// The column count and tile width of the grid for a window width and grid size (none: 3),
// for a content width `available` (the window less the side padding).
struct AlbumGridLayout {
  int columns = 2;
  double tileWidth = 0;
  double rowSpacing = 8;
  double columnSpacing = 16;
};
AlbumGridLayout albumGridLayout(double windowWidth, double available,
                                std::optional<qint64> gridSize);
// An album's title and artists as its tile shows them: a blank title as "* No Title *" and
// its line breaks as blanks; the artists joined with ", ", none as "* No Artist *".
QString albumTileTitle(const Album& album);
QString albumTileArtists(const Album& album);
// The next sort after choosing `field`: the current field flips from descending to ascending,
// everything else starts descending.
SortMode nextSortOrder(MusicSortField current, SortMode currentOrder, MusicSortField chosen);

class AlbumGridModel : public QAbstractListModel, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // The caller's `AlbumsFilter` in its QML form (see albumsFilterFromVariant), read once when
  // the element is complete; its sort gives way to the sort last chosen in any grid.
  Q_PROPERTY(QVariant filter MEMBER filter_)
  // False for a grid that shows a list in its own order (a home section's), whatever sort
  // was last chosen in a grid.
  Q_PROPERTY(bool useSavedSort MEMBER useSavedSort_)
  Q_PROPERTY(bool groupByYear READ groupByYear WRITE setGroupByYear NOTIFY groupingChanged)
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
  Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY layoutChanged)
  Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
  Q_PROPERTY(double tileWidth READ tileWidth NOTIFY layoutChanged)
  Q_PROPERTY(double rowSpacing READ rowSpacing NOTIFY layoutChanged)
  Q_PROPERTY(double columnSpacing READ columnSpacing NOTIFY layoutChanged)
  Q_PROPERTY(QString sortField READ sortField NOTIFY sortChanged)
  Q_PROPERTY(QString sortOrder READ sortOrder NOTIFY sortChanged)
  Q_PROPERTY(bool sortedByYear READ sortedByYear NOTIFY sortChanged)
  Q_PROPERTY(QStringList sortFields READ sortFields CONSTANT)
  Q_PROPERTY(int albumCount READ albumCount NOTIFY albumsChanged)

 public:
  // A row's tiles take their texts ready to show (TitlesRole, ArtistsRole) and their count:
  // a row handed to a tile in view costs it no script work on the album.
  enum Role {
    HeaderRole = Qt::UserRole + 1,
    YearRole,
    AlbumsRole,
    CoversRole,
    CountRole,
    TitlesRole,
    ArtistsRole
  };
  // How many covers stay looked up (and followed) for the rows the view asked for last: some
  // screens of tiles, so a cover scrolled far past stops being read.
  static constexpr size_t keptCovers = 256;
  // Covers asked for are looked up at most this often, those of the rows then shown: a grid
  // scrolled a page a frame passes rows whose covers nobody would see.
  static constexpr int coverLookupMs = 50;

  explicit AlbumGridModel(QObject* parent = nullptr);
  ~AlbumGridModel() override;

  void classBegin() override {}
  void componentComplete() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  bool groupByYear() const { return groupByYear_; }
  void setGroupByYear(bool on);
  double windowWidth() const { return windowWidth_; }
  void setWindowWidth(double w);
  double viewWidth() const { return viewWidth_; }
  void setViewWidth(double w);
  int columns() const { return layout_.columns; }
  double tileWidth() const { return layout_.tileWidth; }
  double rowSpacing() const { return layout_.rowSpacing; }
  double columnSpacing() const { return layout_.columnSpacing; }
  QString sortField() const;
  QString sortOrder() const;
  bool sortedByYear() const { return search_.sortField == MusicSortField::year; }
  QStringList sortFields() const;
  int albumCount() const { return int(albums_->size()); }
  const AlbumsFilter& search() const { return search_; }

  Q_INVOKABLE void setFilter(const QString& text);
  Q_INVOKABLE void setSort(const QString& field);
  Q_INVOKABLE void playRandomAlbum();
  // The view's place across a reset: `holdTop` takes the album of the row at the top before
  // it, `heldTopRow` gives that album's row after it (-1 when it is no longer listed).
  Q_INVOKABLE void holdTop(int row);
  Q_INVOKABLE int heldTopRow() const;
  // The answer to shownRowsWanted: the first and last row on screen (-1 for none known), whose
  // covers are then looked up.
  Q_INVOKABLE void lookUpCovers(int firstShown, int lastShown);
  // The view scrolled: covers asked for before may now be shown.
  Q_INVOKABLE void viewMoved();

 signals:
  void groupingChanged();
  void layoutChanged();
  void sortChanged();
  void albumsChanged();
  // Covers are waiting: the view answers with lookUpCovers; unanswered, every row asked for
  // counts as shown.
  void shownRowsWanted();

 private:
  void watchAlbums();
  void relayout();
  bool laidOut() const;
  // Follows the albums and the shape: rows are changed by what changed, or, for a new shape
  // (columns, grouping, filter or sort), made anew with a reset.
  void rebuildRows();
  bool grouped() const;
  // Follows a list whose albums all kept their places by telling only the rows that hold a
  // changed album; false when the list moved (then the rows are keyed and followed).
  bool followInPlace();
  // A row as the model keeps it: where its albums lie, in the list they lie in (the current
  // list, or while a change is told, the one before).
  struct ShownRow {
    AlbumGridRow row;
    const AlbumList* albums = nullptr;
  };
  QList<ShownRow> shownRows(const AlbumList& albums) const;

  // The cover of an album's first track: asked for by a row, then followed once that row is
  // shown, while its rows are among the last asked for; with its image source once the file
  // is known and its source made.
  struct Cover {
    platform::Subscription watch;
    QString file;
    QUrl source;
    int row = -1;  // the row last asked for it: where the source is told when it is ready
    quint64 used = 0;
    quint64 making = 0;  // the last source being made: only it is taken
  };
  QUrl coverSource(const Album& album, int row) const;
  void coverFileKnown(const LocatedMedia& media, const std::optional<QString>& file);
  QCoro::Task<void> makeCoverSource(LocatedMedia media, QString file, quint64 making);
  void keepFewCovers() const;
  void lookUpShownCovers();
  void askForCovers() const;

  QVariant filter_;
  bool useSavedSort_ = true;
  bool groupByYear_ = false;
  double windowWidth_ = 0;
  double viewWidth_ = 0;
  std::optional<qint64> gridSize_;
  AlbumGridLayout layout_;
  // Whether the rows were last made for a known width, and whether new rows are on their way.
  bool rowsLaidOut_ = false;
  bool rowsPending_ = false;
  // The next rows are of a new shape: made anew rather than followed.
  bool reshape_ = true;
  AlbumsFilter search_;
  // Shared, so that rows pointing into the list before stay valid while a change is told.
  std::shared_ptr<const AlbumList> albums_ = std::make_shared<const AlbumList>();
  QList<ShownRow> rows_;
  std::optional<AlbumKey> heldTop_;
  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription albumsSub_;
  platform::Subscription sizeSub_;
  mutable std::unordered_map<LocatedMedia, Cover> covers_;
  mutable quint64 coverUses_ = 0;
  mutable QTimer coverLookups_;
  bool shownRowsTold_ = false;
};

}  // namespace sorvella
