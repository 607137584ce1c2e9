/*
 * Backs the collection screens: the list of playlists, a playlist's page with its track and album
 * models, and its picture. The objects wait for componentComplete and then listen to providers; a
 * new playlistId attaches the listeners again. Edits go to the notifier of playlistsProvider and
 * the stored result returns through those listeners, while moved rows are shown ahead of it. File
 * choosing, import and export run as detached coroutines that watch their object through a
 * QPointer, since it may be destroyed while they wait. The functions in playlist_views compute on
 * their arguments alone and keep no state.
 */
#include "features/playlists/playlist_views.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <random>

#include "core/log.h"
#include "core/reorder.h"
#include "db/track_display.h"
#include "db/track_io.h"
#include "features/albums/album_grid_model.h"
#include "features/playlists/playlist_export.h"
#include "platform/channels/crash_reports.h"
#include "platform/models/keyed_list_diff.h"
#include "platform/process/chooser.h"
#include "platform/reactive/qml_container.h"
#include "providers/app_state_persistence.h"
#include "providers/lookups.h"
#include "providers/playback/app_state_notifier.h"

namespace sorvella {

namespace {

QString keyText(const Track& t, bool grouping) {
  const AlbumKey key = TrackIO::toAlbumKey(t, grouping);
  return key.artist + ':' + key.album;
}

QVariantMap mediaOf(const Track& t) {
  const LocatedMedia media = TrackIO::media(t);
  return {{QStringLiteral("location"), int(media.location)}, {QStringLiteral("path"), media.path}};
}

// Only a stored 1 turns grouping on; settings that have no value yet count as off.
bool groupingOf(const platform::AsyncValue<AppStatePersistenceData>& v) {
  return v.hasValue() && v.value()->groupByAlbumArtist == 1;
}

}  // namespace

// ------------------------------------------------------------------------------ helpers

namespace playlist_views {

// Takes the first track of each of the first four distinct albums, then fills four cells by going
// round them again. Albums A and B give A, B, A, B; A, B and C give A, B, C, A. Without tracks the
// list is empty, so callers get either no cells or four. The pointers in firsts refer into tracks,
// which must not change meanwhile.
QVariantList previewCells(const std::vector<Track>& tracks, bool groupByAlbumArtist) {
  QSet<QString> seen;
  std::vector<const Track*> firsts;
  for (const Track& t : tracks) {
    // Four albums fill the preview, so the rest of a long playlist is not scanned.
    if (firsts.size() == 4) break;
    const QString key = keyText(t, groupByAlbumArtist);
    if (seen.contains(key)) continue;
    seen.insert(key);
    firsts.push_back(&t);
  }
  QVariantList cells;
  if (firsts.empty()) return cells;
  for (size_t i = 0; i < 4; ++i) cells << mediaOf(*firsts[i % firsts.size()]);
  return cells;
}

// Albums come out in the order in which their first track is listed. A key is marked as seen
// before the lookup, so an album that is not in the map is skipped once and not searched for
// again.
QList<Album> albumsOf(const std::vector<Track>& tracks, bool groupByAlbumArtist,
                      const AlbumMap& albums) {
  QList<Album> out;
  QSet<AlbumKey> seen;
  for (const Track& t : tracks) {
    const AlbumKey key = TrackIO::toAlbumKey(t, groupByAlbumArtist);
    if (seen.contains(key)) continue;
    seen.insert(key);
    if (const Album* album = albums.find(key)) out << *album;
  }
  return out;
}

// In track list mode only the listed tracks count. Otherwise a listed track stands for its whole
// album: two listed tracks of a ten-track album give all ten, once. Albums missing from the map
// contribute nothing.
std::vector<Track> allTracks(const PlaylistWithTracks& playlist, bool groupByAlbumArtist,
                             const AlbumMap& albums) {
  if (playlist.playlist.mode == PlaylistMode::trackList) return playlist.tracks;
  std::vector<Track> out;
  for (const Album& album : albumsOf(playlist.tracks, groupByAlbumArtist, albums)) {
    for (const Track& t : album.tracks) out.push_back(t);
  }
  return out;
}

// The gap is a place between rows of the list before the move, from 0 ahead of the first to n
// after the last; values outside are clamped. A bad from returns the tracks unchanged.
std::vector<Track> reorderedTracks(const std::vector<Track>& tracks, int from, int gap) {
  const int n = int(tracks.size());
  if (from < 0 || from >= n) return tracks;
  gap = std::clamp(gap, 0, n);
  std::vector<Track> out = tracks;
  Track moved = out[size_t(from)];
  out.erase(out.begin() + from);
  // The erase has left n - 1 tracks, so a gap behind the moved row no longer fits as an index.
  // With three tracks and gap 3, inserting at 3 would be past the end of the remaining two;
  // reorderedIndex does the conversion.
  out.insert(out.begin() + reorderedIndex(from, gap), std::move(moved));
  return out;
}

std::vector<Track> orderedByAlbums(const std::vector<Track>& tracks, const QList<Album>& albums) {
  QHash<qint64, int> albumOf;
  // Runs backwards because insert overwrites: a track id found in several albums ends up with the
  // first of them.
  for (int i = int(albums.size()) - 1; i >= 0; --i) {
    for (qint64 id : albums[i].trackIds()) albumOf.insert(id, i);
  }
  std::vector<Track> out = tracks;
  // The sort is stable, so tracks of one album keep their order among themselves. Tracks in none
  // of the albums get -1 and move to the front. Albums B, A with tracks a1, b1, x, a2 give x, b1,
  // a1, a2.
  std::stable_sort(out.begin(), out.end(), [&](const Track& a, const Track& b) {
    return albumOf.value(a.id, -1) < albumOf.value(b.id, -1);
  });
  return out;
}

}  // namespace playlist_views

// ------------------------------------------------------------------- image provider

namespace {

// The picture bytes that urlFor puts in and requestImage takes out. The mutex is needed because Qt
// may call an image provider from a thread other than the one that builds the URLs.
struct ImageStore {
  QMutex mutex;
  QHash<QString, QByteArray> bytes;  // by "<id>?v=<hash>"
};

ImageStore& imageStore() {
  static ImageStore store;
  return store;
}

}  // namespace

PlaylistImageProvider::PlaylistImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

// The lock covers only the lookup. QByteArray shares its data, so the copy is cheap, and the
// slower decoding and scaling run without holding up urlFor. An unknown id yields no bytes and
// therefore a null image.
QImage PlaylistImageProvider::requestImage(const QString& id, QSize* size,
                                           const QSize& requestedSize) {
  QByteArray bytes;
  {
    QMutexLocker lock(&imageStore().mutex);
    bytes = imageStore().bytes.value(id);
  }
  QImage image = QImage::fromData(bytes);
  // A size with only one side set counts as empty and gets the picture unscaled.
  if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty()) {
    // Expanding covers the requested box and may exceed it on one side: a 200x100 picture asked
    // for at 50x50 becomes 100x50, which leaves the cropping to the view.
    image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  }
  if (size) *size = image.size();
  return image;
}

// The hash makes the URL change with the picture. QML caches images by URL, so a fixed one could
// go on showing the replaced picture, while equal bytes keep their URL and their cache entry. The
// bytes are stored before the URL is returned, so a request for it finds them.
QUrl PlaylistImageProvider::urlFor(qint64 playlistId, const QByteArray& image) {
  const QString key =
      QString::number(playlistId) + QStringLiteral("?v=") +
      QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex());
  {
    QMutexLocker lock(&imageStore().mutex);
    // One picture per collection is kept: a replaced picture's bytes go.
    const QString prefix = QString::number(playlistId) + '?';
    // The "?" that ends the prefix keeps playlist 1 from clearing the picture of playlist 12.
    // erase already returns the next entry, so the iterator is advanced only when nothing was
    // erased.
    for (auto it = imageStore().bytes.begin(); it != imageStore().bytes.end();) {
      it = it.key().startsWith(prefix) && it.key() != key ? imageStore().bytes.erase(it) : ++it;
    }
    imageStore().bytes.insert(key, image);
  }
  return QUrl(QStringLiteral("image://") + providerId + '/' + key);
}

// The engine takes ownership of the provider, so nothing here deletes it. Adding it once per
// engine is enough, however many picture states call this.
void PlaylistImageProvider::installOn(QQmlEngine* engine) {
  if (engine && !engine->imageProvider(providerId)) {
    engine->addImageProvider(providerId, new PlaylistImageProvider);
  }
}

// ---------------------------------------------------------------- PlaylistImageState

PlaylistImageState::PlaylistImageState(QObject* parent) : QObject(parent) {}

// By now QML has set the initial properties, so a playlistId given in QML leads to one attach and
// not two. The provider is installed first so that the URLs published by show can be resolved.
void PlaylistImageState::componentComplete() {
  complete_ = true;
  PlaylistImageProvider::installOn(qmlEngine(this));
  attach();
}

void PlaylistImageState::setPlaylistId(qint64 id) {
  if (id == playlistId_) return;
  playlistId_ = id;
  emit playlistIdChanged();
  if (complete_) attach();
}

// The selector holds its own copy of the id, so a changed playlistId_ has no effect until this
// runs again and replaces both subscriptions.
void PlaylistImageState::attach() {
  auto* container = platform::containerForQml();
  if (!container) return;
  const qint64 id = playlistId_;
  auto select =
      [id](const platform::AsyncValue<PlaylistsMap>& v) -> std::optional<PlaylistWithTracks> {
    if (!v.hasValue()) return std::nullopt;
    return v.value()->value(id);
  };
  playlistSub_ = container->listenSelect(
      playlistsProvider, select,
      [this](const auto&, const std::optional<PlaylistWithTracks>& p) {
        // Each of the two listeners copies shown_ and changes only its own part, so a new grouping
        // keeps the tracks and new tracks keep the grouping.
        Shown next = shown_;
        next.image = p ? p->playlist.image : std::nullopt;
        next.tracks = p ? p->tracks : std::vector<Track>{};
        show(next);
      },
      true);
  groupingSub_ = container->listenSelect(
      appStatePersistenceProvider, &groupingOf,
      [this](const auto&, bool grouping) {
        Shown next = shown_;
        next.grouping = grouping;
        show(next);
      },
      true);
}

// Derives the URL and the cells together from one Shown before emitting, so QML does not see a new
// picture with old cells. The cells are computed even when the playlist has its own picture.
void PlaylistImageState::show(const Shown& shown) {
  shown_ = shown;
  image_ = shown.image ? PlaylistImageProvider::urlFor(playlistId_, *shown.image) : QUrl();
  cells_ = playlist_views::previewCells(shown.tracks, shown.grouping);
  emit changed();
}

// ---------------------------------------------------------------- PlaylistsListModel

PlaylistsListModel::PlaylistsListModel(QObject* parent) : QAbstractListModel(parent) {}

void PlaylistsListModel::componentComplete() {
  container_ = platform::containerForQml();
  if (!container_) return;
  sub_ = container_->listen(
      playlistsProvider,
      [this](const auto&, const platform::AsyncValue<PlaylistsMap>& next) { update(next); }, true);
}

// While there is no value, the rows and loaded_ stay as they are, so the list does not go blank
// during a reload. An empty map still counts as loaded, which lets the view tell "no playlists"
// from "not known yet". The signals are emitted last, when the rows and the flag are both final.
void PlaylistsListModel::update(const platform::AsyncValue<PlaylistsMap>& value) {
  const bool wasLoaded = loaded_;
  const int before = count();
  if (value.hasValue()) {
    QList<Row> next;
    for (const PlaylistWithTracks& p : *value.value()) {
      next << Row{p.playlist.id, p.playlist.title, int(p.tracks.size())};
    }
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
    loaded_ = true;
  }
  if (wasLoaded != loaded_) emit loadedChanged();
  if (before != count()) emit countChanged();
}

// The rows have no children, and Qt's list models must answer 0 for a valid parent.
int PlaylistsListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PlaylistsListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const Row& row = rows_[index.row()];
  switch (role) {
    case PlaylistIdRole:
      return row.id;
    case TitleRole:
      return row.title;
    case TrackCountRole:
      return row.trackCount;
  }
  return {};
}

QHash<int, QByteArray> PlaylistsListModel::roleNames() const {
  return {{PlaylistIdRole, "playlistId"}, {TitleRole, "title"}, {TrackCountRole, "trackCount"}};
}

void PlaylistsListModel::createNew() {
  if (!container_) return;
  // The wrapper discards whatever create returns, which leaves a Task<void> to detach. The lambda
  // captures nothing on purpose: the lambda object dies at the end of this statement, and captures
  // used after a suspension would dangle. The parameter p lives in the coroutine's own frame.
  auto made = [](Playlists& p) -> QCoro::Task<void> {
    auto create = p.create({});
    co_await std::move(create);
  }(container_->notifier(playlistsProvider));
  platform::runDetached(std::move(made), QStringLiteral("Creating a collection"));
}

void PlaylistsListModel::deletePlaylist(qint64 id) {
  if (!container_) return;
  platform::runDetached(container_->notifier(playlistsProvider).deletePlaylist(id),
                        QStringLiteral("Deleting a collection"));
}

void PlaylistsListModel::importPlaylist() {
  if (!container_) return;
  auto run = runImport();
  platform::runDetached(std::move(run), QStringLiteral("Importing a playlist"));
}

// The container is copied into a local because the model may be destroyed while the chooser is
// open; after the first wait, members are reached only through self. The import goes ahead even
// without the model, and only the failed signal needs it. A cancelled chooser ends the run
// quietly. Exceptions other than PlaylistImportError pass on to runDetached.
QCoro::Task<void> PlaylistsListModel::runImport() {
  QPointer<PlaylistsListModel> self(this);
  platform::ProviderContainer* container = container_;
  auto choose = platform::chooseFile({QStringLiteral("m3u"), QStringLiteral("m3u8")});
  const std::optional<QString> path = co_await std::move(choose);
  if (!path || path->isEmpty()) co_return;
  try {
    auto import = container->notifier(playlistsProvider).importPlaylist(*path);
    co_await std::move(import);
  } catch (const PlaylistImportError& e) {
    const QString message = QString::fromUtf8(e.what());
    qCWarning(lcUi).noquote() << message;
    if (self) emit self->failed(message);
  }
}

// ---------------------------------------------------------------- PlaylistTracksModel

int PlaylistTracksModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PlaylistTracksModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const Track& t = rows_[index.row()].track;
  switch (role) {
    case TrackIdRole:
      return t.id;
    case TitleRole:
      return t.title.text();
    case ArtistRole:
      return t.artist.text();
    case DurationRole:
      return TrackDisplay::formatDuration(t);
    case MediaRole:
      return mediaOf(t);
  }
  return {};
}

QHash<int, QByteArray> PlaylistTracksModel::roleNames() const {
  return {{TrackIdRole, "trackId"},
          {TitleRole, "title"},
          {ArtistRole, "artist"},
          {DurationRole, "duration"},
          {MediaRole, "media"}};
}

// A track can be listed more than once, so its id alone does not identify a row. The counter
// numbers the copies: ids 5, 8, 5 get the keys (5,0), (8,0) and (5,1). That lets the keyed update
// match old and new rows one to one.
void PlaylistTracksModel::setTracks(const std::vector<Track>& tracks) {
  QList<Row> next;
  next.reserve(qsizetype(tracks.size()));
  QHash<qint64, int> seen;
  for (const Track& t : tracks) next.append({t, seen[t.id]++});
  platform::applyKeyedList(*this, rows_, std::move(next),
                           [](const Row& r) { return std::pair(r.track.id, r.occurrence); });
}

// ---------------------------------------------------------------- PlaylistAlbumsModel

int PlaylistAlbumsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(albums_.size());
}

QVariant PlaylistAlbumsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= albums_.size()) return {};
  const Album& a = albums_[index.row()];
  switch (role) {
    case AlbumRole:
      return QVariant::fromValue(a);
    case TitleRole:
      return a.title;
  }
  return {};
}

QHash<int, QByteArray> PlaylistAlbumsModel::roleNames() const {
  return {{AlbumRole, "album"}, {TitleRole, "title"}};
}

// The album key identifies a row, so a moved album is matched with its old row. This relies on a
// list without repeated keys, as albumsOf builds it.
void PlaylistAlbumsModel::setAlbums(const QList<Album>& albums) {
  platform::applyKeyedList(*this, albums_, albums, [](const Album& a) { return a.key; });
}

// ------------------------------------------------------------------ PlaylistPageState

PlaylistPageState::PlaylistPageState(QObject* parent) : QObject(parent), tracksModel_(this) {}

void PlaylistPageState::componentComplete() {
  complete_ = true;
  container_ = platform::containerForQml();
  attach();
}

void PlaylistPageState::setPlaylistId(qint64 id) {
  if (id == playlistId_) return;
  playlistId_ = id;
  emit playlistIdChanged();
  if (complete_) attach();
}

// Calling this again replaces the subscriptions of the previous id. The albums listener ignores
// the value it is handed, because rebuildAlbums reads the loaded albums and the grouping from the
// container itself.
void PlaylistPageState::attach() {
  if (!container_) return;
  const qint64 id = playlistId_;
  auto select =
      [id](const platform::AsyncValue<PlaylistsMap>& v) -> std::optional<PlaylistWithTracks> {
    if (!v.hasValue()) return std::nullopt;
    return v.value()->value(id);
  };
  sub_ = container_->listenSelect(
      playlistsProvider, select,
      [this](const auto&, const std::optional<PlaylistWithTracks>& p) { show(p); }, true);
  // Albums that finish loading after the collection fill in the albums mode.
  albumsSub_ =
      container_->listen(albumsProvider, [this](const auto&, const auto&) { rebuildAlbums(); });
  // A grid size chosen in the settings re-lays the grid at once, as every open grid does.
  gridSizeSub_ = container_->listenSelect(
      appStatePersistenceProvider,
      [](const platform::AsyncValue<AppStatePersistenceData>& v) -> std::optional<qint64> {
        return v.hasValue() ? v.value()->albumGridSize : std::nullopt;
      },
      [this](const auto&, const std::optional<qint64>& size) {
        gridSize_ = size;
        layOut();
      },
      true);
}

void PlaylistPageState::setWindowWidth(double width) {
  // An unchanged width returns early, so a binding evaluated again with the same number does not
  // lay out the grid again.
  if (width == windowWidth_) return;
  windowWidth_ = width;
  layOut();
}

void PlaylistPageState::setGridWidth(double width) {
  if (width == gridWidth_) return;
  gridWidth_ = width;
  layOut();
}

void PlaylistPageState::layOut() {
  layout_ = albumGridLayout(windowWidth_, gridWidth_, gridSize_);
  emit layoutChanged();
}

// playlist_ is set first because rebuildAlbums reads it, and changed is emitted last, when both
// models already match. No playlist, whether unknown or not loaded, empties both models.
void PlaylistPageState::show(std::optional<PlaylistWithTracks> playlist) {
  playlist_ = std::move(playlist);
  tracksModel_.setTracks(playlist_ ? playlist_->tracks : std::vector<Track>{});
  rebuildAlbums();
  emit changed();
}

bool PlaylistPageState::grouping() const {
  return container_ && groupingOf(container_->read(appStatePersistenceProvider));
}

// Returns a copy, and an empty map until the albums have loaded; albumsOf then finds no album and
// the albums mode starts out empty.
AlbumMap PlaylistPageState::loadedAlbums() const {
  if (!container_) return {};
  const auto& v = container_->read(albumsProvider);
  return v.hasValue() ? *v.value() : AlbumMap();
}

// albums_ is kept beside the model because moveAlbum rearranges it and derives the new track order
// from it.
void PlaylistPageState::rebuildAlbums() {
  albums_ = playlist_ ? playlist_views::albumsOf(playlist_->tracks, grouping(), loadedAlbums())
                      : QList<Album>{};
  albumsModel_.setAlbums(albums_);
}

// Runs a change detached and shows a PlaylistImageError as a message if the page still exists;
// other exceptions pass on to runDetached. The task and self are parameters of the lambda, not
// captures, for the same reason as in createNew: parameters are kept in the coroutine's frame,
// while the lambda object is gone after the statement.
template <typename T>
void PlaylistPageState::report(QCoro::Task<T> task) {
  QPointer<PlaylistPageState> self(this);
  auto run = [](QCoro::Task<T> task, QPointer<PlaylistPageState> self) -> QCoro::Task<void> {
    try {
      co_await std::move(task);
    } catch (const PlaylistImageError& e) {
      if (self) emit self->message(QString::fromUtf8(e.what()));
    }
  }(std::move(task), self);
  platform::runDetached(std::move(run), QStringLiteral("Changing a collection"));
}

void PlaylistPageState::toggleMode() {
  if (!container_) return;
  report(container_->notifier(playlistsProvider).toggleMode(playlistId_));
}

void PlaylistPageState::updateTitle(const QString& title) {
  if (!container_) return;
  report(container_->notifier(playlistsProvider).updateTitle(playlistId_, title));
}

void PlaylistPageState::play(std::vector<Track> tracks, int index) {
  if (!container_) return;
  platform::runDetached(container_->notifier(appStateProvider).setTracks(std::move(tracks), index),
                        QStringLiteral("Playing a collection"));
}

void PlaylistPageState::playAll() {
  if (!playlist_) return;
  play(playlist_views::allTracks(*playlist_, grouping(), loadedAlbums()));
}

// Shuffles a copy for the player; the stored order of the playlist does not change.
void PlaylistPageState::shuffleAll() {
  if (!playlist_) return;
  std::vector<Track> tracks = playlist_views::allTracks(*playlist_, grouping(), loadedAlbums());
  std::shuffle(tracks.begin(), tracks.end(), *QRandomGenerator::global());
  play(std::move(tracks));
}

// Passes the listed tracks without expanding them to albums as playAll may, so the index of the
// tapped row is also the index in the queue.
void PlaylistPageState::playFrom(int index) {
  if (!playlist_ || index < 0 || size_t(index) >= playlist_->tracks.size()) return;
  play(playlist_->tracks, index);
}

// Draws a track, not an album, so albums with more listed tracks come up more often: with three
// tracks of A and one of B, A is chosen three times in four. The empty check is required because
// bounded needs an upper limit above zero. If the drawn album has not been loaded, nothing plays.
void PlaylistPageState::playRandomAlbum() {
  if (!playlist_ || playlist_->tracks.empty() || !container_) return;
  const bool groupingFlag = grouping();
  const Track& pick =
      playlist_
          ->tracks[size_t(QRandomGenerator::global()->bounded(qint64(playlist_->tracks.size())))];
  // Held in a local because find returns a pointer into this map, which has to outlive its use
  // below.
  const AlbumMap albums = loadedAlbums();
  if (const Album* album = albums.find(TrackIO::toAlbumKey(pick, groupingFlag))) {
    platform::runDetached(container_->notifier(appStateProvider).playAlbum(*album),
                          QStringLiteral("Playing a random album"));
  }
}

void PlaylistPageState::store(std::vector<Track> tracks) {
  if (!container_) return;
  report(container_->notifier(playlistsProvider).setTracks(playlistId_, std::move(tracks)));
}

// Removes every entry with this id, so a track listed twice loses both. The rows change only when
// the listener reports the stored list.
void PlaylistPageState::removeTrack(qint64 trackId) {
  if (!playlist_) return;
  std::vector<Track> kept;
  std::copy_if(playlist_->tracks.begin(), playlist_->tracks.end(), std::back_inserter(kept),
               [trackId](const Track& t) { return t.id != trackId; });
  store(std::move(kept));
}

void PlaylistPageState::moveTrack(int from, int gap) {
  if (!playlist_) return;
  std::vector<Track> next = playlist_views::reorderedTracks(playlist_->tracks, from, gap);
  // Dropping a row back in its own place, or a bad from, gives an equal list and needs no write.
  if (next == playlist_->tracks) return;
  // Shown at once, so the row does not jump back until the stored order arrives.
  playlist_->tracks = next;
  // The model is updated before next is moved into store, which leaves it empty.
  tracksModel_.setTracks(next);
  store(std::move(next));
}

// Here to is the album's final index, unlike the gap in moveTrack: A, B, C moved from 0 to 2
// become B, C, A. What gets stored is a track list, and albumsOf derives the album order from it,
// so the tracks are sorted to follow albums_. The model is updated first, to show the move at
// once.
void PlaylistPageState::moveAlbum(int from, int to) {
  if (!playlist_ || from < 0 || from >= albums_.size() || to < 0 || to >= albums_.size()) return;
  if (from == to) return;
  albums_.move(from, to);
  albumsModel_.setAlbums(albums_);
  store(playlist_views::orderedByAlbums(playlist_->tracks, albums_));
}

void PlaylistPageState::chooseImage() {
  auto run = runChooseImage();
  platform::runDetached(std::move(run), QStringLiteral("Choosing a collection picture"));
}

QCoro::Task<void> PlaylistPageState::runChooseImage() {
  QPointer<PlaylistPageState> self(this);
  auto choose =
      platform::chooseFile({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")});
  const std::optional<QString> path = co_await std::move(choose);
  // Unlike runImport, the next step uses the page's members, so a page destroyed while the chooser
  // was open ends the run here.
  if (!self || !path || path->isEmpty()) co_return;
  auto set = setImageFromFile(*path);
  co_await std::move(set);
}

QCoro::Task<void> PlaylistPageState::setImageFromFile(QString path) {
  QPointer<PlaylistPageState> self(this);
  const qint64 id = playlistId_;
  platform::ProviderContainer* container = container_;
  try {
    // The size is checked before anything is read, so a huge file is never loaded.
    const QFileInfo info(path);
    // A file of exactly the limit is accepted. A missing file reports size 0, passes this check
    // and is then refused by open with a proper message.
    if (info.size() > Playlists::kMaxImageBytes) {
      throw PlaylistImageError("The picture is larger than 20 MB.");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      throw PlaylistImageError(("Cannot read " + path + ": " + file.errorString()).toStdString());
    }
    const QByteArray bytes = file.readAll();
    auto set = container->notifier(playlistsProvider).setArt(id, bytes);
    // A PlaylistImageError thrown by setArt lands in the same handler as the checks above, so the
    // user gets one kind of message for both.
    co_await std::move(set);
  } catch (const PlaylistImageError& e) {
    if (self) emit self->message(QString::fromUtf8(e.what()));
  }
}

void PlaylistPageState::removeImage() {
  if (!container_) return;
  report(container_->notifier(playlistsProvider).setArt(playlistId_, std::nullopt));
}

void PlaylistPageState::exportPlaylist(bool includeFiles) {
  auto run = runExport(includeFiles);
  platform::runDetached(std::move(run), QStringLiteral("Exporting a collection"));
}

// playlist_ is needed here for the proposed name and is tested again in exportTo, because the
// listener may have cleared it while the chooser was open.
QCoro::Task<void> PlaylistPageState::runExport(bool includeFiles) {
  if (!playlist_) co_return;
  QPointer<PlaylistPageState> self(this);
  auto choose =
      platform::chooseSaveFile(QStringLiteral("Please select an output file:"),
                               playlist_export::proposedFileName(playlist_->playlist.title));
  const std::optional<QString> path = co_await std::move(choose);
  if (!self || !path || path->isEmpty()) co_return;
  auto write = exportTo(includeFiles, *path);
  co_await std::move(write);
}

QCoro::Task<void> PlaylistPageState::exportTo(bool includeFiles, QString path) {
  if (!playlist_) co_return;
  QPointer<PlaylistPageState> self(this);
  // The export works on a copy, since the page's playlist may change or the page may go while the
  // worker is writing.
  const PlaylistWithTracks playlist = *playlist_;
  try {
    auto write = playlist_export::writePlaylist(includeFiles, path, playlist);
    co_await std::move(write);
  } catch (const PlaylistExportError& e) {
    if (self) emit self->message(QStringLiteral("Export failed: ") + QString::fromUtf8(e.what()));
    // Returns so that a failed export does not also announce a saved playlist.
    co_return;
  }
  if (self) emit self->message(QStringLiteral("Playlist saved to ") + path);
}

}  // namespace sorvella
