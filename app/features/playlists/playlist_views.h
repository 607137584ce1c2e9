// The C++ halves of the collection screens: the collections list, the collection image and
// the collection page, each watching `playlistsProvider` in the root container.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QByteArray>
#include <QQmlParserStatus>
#include <QQuickImageProvider>
#include <QUrl>
#include <QVariantList>
#include <optional>
#include <vector>

#include "features/albums/album_grid_model.h"
#include "platform/reactive/reactive.h"
#include "providers/playlists.h"

namespace sorvella {

namespace playlist_views {

// The media of the four preview cells: the first track of each distinct album (by album key,
// in collection order), cell i showing album i mod k; empty when the collection has no track.
QVariantList previewCells(const std::vector<Track>& tracks, bool groupByAlbumArtist);

// The distinct album keys of the tracks in order of first occurrence, looked up in `albums`;
// keys without an album are skipped.
QList<Album> albumsOf(const std::vector<Track>& tracks, bool groupByAlbumArtist,
                      const AlbumMap& albums);

// What "Play" hands to the queue: the tracks in track-list mode; in albums mode every track of
// each album the collection touches, albums in order of their first track.
std::vector<Track> allTracks(const PlaylistWithTracks& playlist, bool groupByAlbumArtist,
                             const AlbumMap& albums);

// The tracks with the one at `from` taken out and put back at the gap `gap`, both counted in
// the list before the move.
std::vector<Track> reorderedTracks(const std::vector<Track>& tracks, int from, int gap);

// The tracks ordered by the position in `albums` of the first album holding them; tracks of no
// listed album come first. Stable within an album.
std::vector<Track> orderedByAlbums(const std::vector<Track>& tracks, const QList<Album>& albums);

}  // namespace playlist_views

// Serves collection pictures as "image://playlist/<id>?v=<hash of the bytes>". The bytes are
// registered by the views that show them, so the image never has to be fetched from the
// collections on a loader thread.
class PlaylistImageProvider : public QQuickImageProvider {
 public:
  static inline const QString providerId = QStringLiteral("playlist");
  PlaylistImageProvider();
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
  // The address of this collection's picture, which is kept for the image loaders.
  static QUrl urlFor(qint64 playlistId, const QByteArray& image);
  static void installOn(class QQmlEngine* engine);
};

// `PlaylistImage` and `PlaylistPreviewGrid`: watch only the one collection they show.
class PlaylistImageState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(qint64 playlistId READ playlistId WRITE setPlaylistId NOTIFY playlistIdChanged)
  Q_PROPERTY(QUrl image READ image NOTIFY changed)
  Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
  Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)

 public:
  explicit PlaylistImageState(QObject* parent = nullptr);
  void classBegin() override {}
  void componentComplete() override;

  qint64 playlistId() const { return playlistId_; }
  void setPlaylistId(qint64 id);
  QUrl image() const { return image_; }
  bool hasImage() const { return !image_.isEmpty(); }
  QVariantList cells() const { return cells_; }

 signals:
  void playlistIdChanged();
  void changed();

 private:
  struct Shown {
    std::optional<QByteArray> image;
    std::vector<Track> tracks;
    bool grouping = false;
    bool operator==(const Shown&) const = default;
  };
  void attach();
  void show(const Shown& shown);

  qint64 playlistId_ = -1;
  bool complete_ = false;
  QUrl image_;
  QVariantList cells_;
  platform::Subscription playlistSub_;
  platform::Subscription groupingSub_;
  Shown shown_;
};

// `PlaylistsList`: one row per collection in the provider's order.
class PlaylistsListModel : public QAbstractListModel, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { PlaylistIdRole = Qt::UserRole + 1, TitleRole, TrackCountRole };

  explicit PlaylistsListModel(QObject* parent = nullptr);
  void classBegin() override {}
  void componentComplete() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  bool loaded() const { return loaded_; }
  int count() const { return int(rows_.size()); }

  // Makes an empty collection named after the count.
  Q_INVOKABLE void createNew();
  // Deletes the collection once the confirmation said "Delete".
  Q_INVOKABLE void deletePlaylist(qint64 id);
  // The file chooser for one m3u or m3u8 file, then the import.
  Q_INVOKABLE void importPlaylist();

 signals:
  void loadedChanged();
  void countChanged();
  // A failure the user should hear of, in words.
  void failed(const QString& message);

 private:
  struct Row {
    qint64 id = 0;
    QString title;
    int trackCount = 0;
  };
  void update(const platform::AsyncValue<PlaylistsMap>& value);
  QCoro::Task<void> runImport();

  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription sub_;
  QList<Row> rows_;
  bool loaded_ = false;
};

// The tracks of the page's collection, one row per entry. A change of the collection moves,
// inserts and removes rows rather than resetting, so the list keeps its rows, its place and a
// row being dragged.
class PlaylistTracksModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by PlaylistPageState")

 public:
  enum Role { TrackIdRole = Qt::UserRole + 1, TitleRole, ArtistRole, DurationRole, MediaRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void setTracks(const std::vector<Track>& tracks);

 private:
  // A track that stands twice is told apart by its occurrence, so each entry keeps its row.
  struct Row {
    Track track;
    int occurrence = 0;
    bool operator==(const Row&) const = default;
  };
  QList<Row> rows_;
};

// The albums of the page's collection in the page's order, followed by what changed.
class PlaylistAlbumsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by PlaylistPageState")

 public:
  enum Role { AlbumRole = Qt::UserRole + 1, TitleRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void setAlbums(const QList<Album>& albums);

 private:
  QList<Album> albums_;
};

// `PlaylistView`: the page of one collection.
class PlaylistPageState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(qint64 playlistId READ playlistId WRITE setPlaylistId NOTIFY playlistIdChanged)
  Q_PROPERTY(bool exists READ exists NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool albumsMode READ albumsMode NOTIFY changed)
  Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
  Q_PROPERTY(int trackCount READ trackCount NOTIFY changed)
  Q_PROPERTY(PlaylistTracksModel* tracks READ tracks CONSTANT)
  Q_PROPERTY(PlaylistAlbumsModel* albums READ albumsModel CONSTANT)
  // The album grid's layout for the window width and the room the grid has (the view sets
  // both), with the stored grid size, which it follows.
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
  Q_PROPERTY(double gridWidth READ gridWidth WRITE setGridWidth NOTIFY layoutChanged)
  Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
  Q_PROPERTY(double tileWidth READ tileWidth NOTIFY layoutChanged)
  Q_PROPERTY(double rowSpacing READ rowSpacing NOTIFY layoutChanged)
  Q_PROPERTY(double columnSpacing READ columnSpacing NOTIFY layoutChanged)

 public:
  explicit PlaylistPageState(QObject* parent = nullptr);
  void classBegin() override {}
  void componentComplete() override;

  qint64 playlistId() const { return playlistId_; }
  void setPlaylistId(qint64 id);
  bool exists() const { return playlist_.has_value(); }
  QString title() const { return playlist_ ? playlist_->playlist.title : QString(); }
  bool albumsMode() const { return playlist_ && playlist_->playlist.mode == PlaylistMode::albums; }
  bool hasImage() const { return playlist_ && playlist_->playlist.image.has_value(); }
  int trackCount() const { return playlist_ ? int(playlist_->tracks.size()) : 0; }
  PlaylistTracksModel* tracks() { return &tracksModel_; }
  PlaylistAlbumsModel* albumsModel() { return &albumsModel_; }
  const QList<Album>& albums() const { return albums_; }
  const std::optional<PlaylistWithTracks>& playlist() const { return playlist_; }
  double windowWidth() const { return windowWidth_; }
  void setWindowWidth(double width);
  double gridWidth() const { return gridWidth_; }
  void setGridWidth(double width);
  int columns() const { return layout_.columns; }
  double tileWidth() const { return layout_.tileWidth; }
  double rowSpacing() const { return layout_.rowSpacing; }
  double columnSpacing() const { return layout_.columnSpacing; }

  Q_INVOKABLE void toggleMode();
  Q_INVOKABLE void updateTitle(const QString& title);
  Q_INVOKABLE void playAll();
  Q_INVOKABLE void shuffleAll();
  Q_INVOKABLE void playFrom(int index);
  Q_INVOKABLE void playRandomAlbum();
  Q_INVOKABLE void removeTrack(qint64 trackId);
  Q_INVOKABLE void moveTrack(int from, int gap);
  Q_INVOKABLE void moveAlbum(int from, int to);
  Q_INVOKABLE void chooseImage();
  Q_INVOKABLE void removeImage();
  Q_INVOKABLE void exportPlaylist(bool includeFiles);

  // The steps behind the invokables, for awaiting in tests.
  QCoro::Task<void> setImageFromFile(QString path);
  QCoro::Task<void> exportTo(bool includeFiles, QString path);

 signals:
  void playlistIdChanged();
  void changed();
  void layoutChanged();
  // The snack bar's text: a finished export, or a failure in words.
  void message(const QString& text);

 private:
  void attach();
  void show(std::optional<PlaylistWithTracks> playlist);
  void rebuildAlbums();
  void layOut();
  bool grouping() const;
  AlbumMap loadedAlbums() const;
  void play(std::vector<Track> tracks, int index = 0);
  void store(std::vector<Track> tracks);
  template <typename T>
  void report(QCoro::Task<T> task);
  QCoro::Task<void> runChooseImage();
  QCoro::Task<void> runExport(bool includeFiles);

  platform::ProviderContainer* container_ = nullptr;
  qint64 playlistId_ = -1;
  bool complete_ = false;
  std::optional<PlaylistWithTracks> playlist_;
  QList<Album> albums_;
  PlaylistTracksModel tracksModel_;
  PlaylistAlbumsModel albumsModel_;
  double windowWidth_ = 0;
  double gridWidth_ = 0;
  std::optional<qint64> gridSize_;
  AlbumGridLayout layout_;
  platform::Subscription sub_;
  platform::Subscription albumsSub_;
  platform::Subscription gridSizeSub_;
};

}  // namespace sorvella
