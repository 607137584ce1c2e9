/*
 * Loads the collections, joins their stored memberships with the catalogue's tracks into an
 * immutable map, and runs the commands that change them. A command awaits its database write and
 * then asks for a reload through reloadSoon, which ends in build running again. Commands that
 * change the tracks of an existing collection first patch the loaded state through showStored. The
 * generation counter is shared with the database jobs, which is how an older load learns that a
 * newer one has begun. An import decodes, parses and matches its file, then goes through create
 * like any new collection.
 */
#include "providers/playlists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

#include "core/paths.h"
#include "db/playlists_store.h"
#include "providers/tracks.h"

namespace sorvella {

using platform::Connection;

// GCC 12 destroys a temporary with a destructor inside a co_await expression twice, so every
// awaited task is made first, in a statement of its own.

namespace {

// Collections holding more tracks than this are freed on a worker: destroying tens of
// thousands of rows would otherwise hold up the UI thread when a reload replaces them.
constexpr size_t kFreeOnWorkerTracks = 2000;

// Order and repeats are kept: tracks 5, 2, 5 give the ids 5, 2, 5.
std::vector<qint64> idsOf(const std::vector<Track>& tracks) {
  std::vector<qint64> ids;
  ids.reserve(tracks.size());
  for (const Track& t : tracks) ids.push_back(t.id);
  return ids;
}

}  // namespace

// ------------------------------------------------------------------------- PlaylistsMap

PlaylistsMap::PlaylistsMap(std::vector<PlaylistWithTracks> items) {
  auto* data = new Data;
  data->items.reserve(items.size());
  size_t trackCount = 0;
  for (PlaylistWithTracks& item : items) {
    const qint64 id = item.playlist.id;
    // Skipped before anything is counted or moved, so positions stay dense: ids 7, 3, 7 give two
    // items and the index 7 to 0, 3 to 1.
    if (data->index.contains(id)) continue;
    // The size before push_back is the new item's position, so this must come before the push.
    data->index.insert(id, qsizetype(data->items.size()));
    trackCount += item.tracks.size();
    data->items.push_back(std::move(item));
  }
  if (trackCount > kFreeOnWorkerTracks) {
    // The deleter runs on whichever thread drops the last copy and merely queues the job; the rows
    // are destroyed on a pool thread.
    data_.reset(data,
                [](const Data* d) { QThreadPool::globalInstance()->start([d] { delete d; }); });
  } else {
    data_.reset(data);
  }
}

// The pointer leads into the shared block, so it is valid only while some copy of the map holds
// that block.
const PlaylistWithTracks* PlaylistsMap::find(qint64 id) const {
  if (!data_) return nullptr;
  const auto it = data_->index.constFind(id);
  return it == data_->index.cend() ? nullptr : &data_->items[size_t(*it)];
}

std::optional<PlaylistWithTracks> PlaylistsMap::value(qint64 id) const {
  const PlaylistWithTracks* p = find(id);
  return p ? std::optional<PlaylistWithTracks>(*p) : std::nullopt;
}

// Taken from the items, not from the index: a QHash has no useful order.
QList<qint64> PlaylistsMap::keys() const {
  QList<qint64> out;
  for (const PlaylistWithTracks& p : *this) out << p.playlist.id;
  return out;
}

std::vector<PlaylistWithTracks>::const_iterator PlaylistsMap::begin() const {
  static const std::vector<PlaylistWithTracks> none;
  return data_ ? data_->items.cbegin() : none.cbegin();
}

std::vector<PlaylistWithTracks>::const_iterator PlaylistsMap::end() const {
  static const std::vector<PlaylistWithTracks> none;
  return data_ ? data_->items.cend() : none.cend();
}

// Maps sharing a block are equal without looking at a row. Otherwise items are compared in
// sequence, so the same collections in another order are unequal.
bool PlaylistsMap::operator==(const PlaylistsMap& o) const {
  if (data_ == o.data_) return true;
  return size() == o.size() && std::equal(begin(), end(), o.begin());
}

// ---------------------------------------------------------------------------- Playlists

Playlists::Playlists() : reloadTimer_(std::make_unique<QTimer>()) {
  reloadTimer_->setSingleShot(true);
  // Capturing this is sound because the notifier owns the timer: it dies with the notifier and
  // cannot fire afterwards.
  QObject::connect(reloadTimer_.get(), &QTimer::timeout, [this] { reloadNow(); });
}

// Defined here because the header only forward-declares QTimer, and unique_ptr needs the complete
// type to delete it.
Playlists::~Playlists() = default;

QCoro::Task<PlaylistsMap> Playlists::build(platform::Ref& ref) {
  // The collections' tracks are the catalogue's own: the database hands over only which track
  // stands where, and a catalogue reload loads the collections again.
  auto catalogueRead = ref.watchFuture(tracksProvider);
  std::shared_ptr<Db> db = ref.read(dbProvider);
  // Counts from the start of a load whatever caused it, so a reload after a catalogue change also
  // holds back the next command's.
  sinceReload_.start();
  reloadTimer_->stop();  // this load serves any reload that was waiting
  // Taken before the first suspension, so loads are numbered in the order they began. If load 5
  // begins while load 4 still waits, the counter reads 5 and load 4 sees that it is out of date.
  const int generation = ++*generation_;
  const TracksState catalogue = co_await std::move(catalogueRead);
  // The job holds the counter and the track map by value and never touches the notifier, which may
  // be gone by the time it runs.
  auto read =
      db->run([counter = generation_, generation, byId = catalogue.tracksById](Connection& c) {
        const auto superseded = [&] { return counter->load() != generation; };
        std::vector<PlaylistWithTracks> items;
        if (superseded()) return std::make_shared<PlaylistsMap>(std::move(items));
        std::vector<Playlist> playlists = db::readPlaylists(c);
        // Memberships arrive with collection ids, while `tracks` runs parallel to `playlists`.
        // With ids 9, 4 the hash holds 9 to 0 and 4 to 1, and a membership of track 31 in
        // collection 4 is appended to tracks[1].
        QHash<qint64, size_t> at;
        at.reserve(qsizetype(playlists.size()));
        for (size_t i = 0; i < playlists.size(); ++i) at.insert(playlists[i].id, i);
        std::vector<std::vector<Track>> tracks(playlists.size());
        db::readPlaylistMemberships(
            c,
            [&](qint64 playlistId, qint64 trackId) {
              const auto it = at.constFind(playlistId);
              // A membership whose track has left the catalogue is not shown.
              const Track* track = byId.find(trackId);
              if (it != at.cend() && track) tracks[*it].push_back(*track);
            },
            superseded);
        items.reserve(playlists.size());
        for (size_t i = 0; i < playlists.size(); ++i) {
          // Empties both vectors' elements, so it has to follow the membership pass. The order of
          // `playlists` becomes the map's iteration order.
          items.push_back(PlaylistWithTracks::of(std::move(playlists[i]), std::move(tracks[i])));
        }
        return std::make_shared<PlaylistsMap>(std::move(items));
      });
  std::shared_ptr<PlaylistsMap> loaded = co_await std::move(read);
  co_return *loaded;
}

// With a load begun at 0 ms, a request at 100 ms starts the timer for the remaining 150 ms, and
// one at 200 ms finds it active and adds nothing: a single reload at 250 ms serves both.
void Playlists::reloadSoon() {
  if (reloadTimer_->isActive()) return;
  // A clock never started counts as a full gap, so the reload goes ahead at once.
  const qint64 since = sinceReload_.isValid() ? sinceReload_.elapsed() : kReloadGapMs;
  if (since >= kReloadGapMs) {
    reloadNow();
  } else {
    reloadTimer_->start(int(kReloadGapMs - since));
  }
}

// Only the tracks are patched; title, mode and picture stay as loaded. Where no patch is possible,
// because nothing is loaded or the id is not in the map, the state is left alone and the reload
// brings the change.
void Playlists::showStored(qint64 id, const std::optional<std::vector<qint64>>& stored) {
  const auto& current = state();
  if (!stored || !current.hasValue()) return;
  const PlaylistsMap& loaded = *current.value();
  if (!loaded.find(id)) return;
  const auto catalogue = ref().read(tracksProvider);
  if (!catalogue.hasValue()) return;
  // As a load does: the catalogue's own tracks, a membership whose track it lacks not shown.
  const TrackMap& byId = catalogue.value()->tracksById;
  std::vector<Track> tracks;
  tracks.reserve(stored->size());
  for (const qint64 trackId : *stored) {
    if (const Track* t = byId.find(trackId)) tracks.push_back(*t);
  }
  // The block is immutable and shared, so the change is made in a copy, taken before setData
  // replaces the state that `loaded` refers to.
  std::vector<PlaylistWithTracks> items(loaded.begin(), loaded.end());
  for (PlaylistWithTracks& item : items) {
    // Ids in the map are unique, so `tracks` is moved from at most once.
    if (item.playlist.id == id) item = PlaylistWithTracks::of(item.playlist, std::move(tracks));
  }
  setData(PlaylistsMap(std::move(items)));
}

void Playlists::reloadNow() {
  // Started here as well as in build, so requests are held back from this moment, whenever the
  // rebuild itself begins.
  sinceReload_.start();
  ref().invalidateSelf();
}

QCoro::Task<qint64> Playlists::create(std::vector<Track> tracks, std::optional<QString> name) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  const auto& current = state();
  const qsizetype n = current.hasValue() ? current.value()->size() : 0;
  // Three loaded collections give "Collection 4", and nothing loaded yet gives "Collection 1". A
  // name that is passed is used as it is, even when empty.
  const QString title = name ? *name : QStringLiteral("Collection %1").arg(n + 1);
  // One transaction for both writes: if storing the memberships fails, no collection without its
  // tracks is left behind.
  auto write = db->transaction([title, ids = idsOf(tracks)](Connection& c) {
    const qint64 id = db::insertPlaylist(c, title);
    db::replacePlaylistTracks(c, id, ids);
    return id;
  });
  const qint64 id = co_await std::move(write);
  // There is no showStored here, as the new id is not in the loaded map. The caller may therefore
  // hold the id before the state contains it.
  reloadSoon();
  co_return id;
}

QCoro::Task<void> Playlists::setTracks(qint64 id, std::vector<Track> tracks) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  auto write = db->transaction([id, ids = idsOf(tracks)](Connection& c) {
    if (!db::playlistExists(c, id)) return std::optional<std::vector<qint64>>();
    db::replacePlaylistTracks(c, id, ids);
    // An empty list differs from none: it clears the collection and is shown, while none means
    // that nothing was written.
    return std::optional<std::vector<qint64>>(ids);
  });
  const std::optional<std::vector<qint64>> stored = co_await std::move(write);
  showStored(id, stored);
  reloadSoon();
}

QCoro::Task<void> Playlists::addTracks(qint64 id, std::vector<Track> tracks) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  auto write = db->transaction([id, added = idsOf(tracks)](Connection& c) {
    // The members come from the database inside the transaction, not from the loaded state, so a
    // second add made before the reload keeps the tracks of the first.
    std::optional<db::PlaylistMembers> members = db::playlistMembers(c, id);
    if (!members) return std::optional<std::vector<qint64>>();
    std::vector<qint64> next;
    next.reserve(added.size() + members->trackIds.size());
    // Adding 8, 9 to a collection of 1, 2 stores 8, 9, 1, 2 in albums mode and 1, 2, 8, 9
    // otherwise. Tracks already present are added again.
    const bool inFront = members->mode == PlaylistMode::albums;
    const auto& first = inFront ? added : members->trackIds;
    const auto& second = inFront ? members->trackIds : added;
    next.insert(next.end(), first.begin(), first.end());
    next.insert(next.end(), second.begin(), second.end());
    db::replacePlaylistTracks(c, id, next);
    return std::optional<std::vector<qint64>>(std::move(next));
  });
  const std::optional<std::vector<qint64>> stored = co_await std::move(write);
  showStored(id, stored);
  reloadSoon();
}

QCoro::Task<void> Playlists::removeTracks(qint64 id, std::vector<Track> tracks) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  QSet<qint64> removed;
  for (const Track& t : tracks) removed.insert(t.id);
  auto write = db->transaction([id, removed](Connection& c) {
    std::optional<db::PlaylistMembers> members = db::playlistMembers(c, id);
    if (!members) return std::optional<std::vector<qint64>>();
    std::vector<qint64> kept;
    // Tests every stored position and keeps the order of the rest: removing 4 from 4, 7, 4, 9
    // leaves 7, 9.
    std::copy_if(members->trackIds.begin(), members->trackIds.end(), std::back_inserter(kept),
                 [&](qint64 t) { return !removed.contains(t); });
    db::replacePlaylistTracks(c, id, kept);
    return std::optional<std::vector<qint64>>(std::move(kept));
  });
  const std::optional<std::vector<qint64>> stored = co_await std::move(write);
  showStored(id, stored);
  reloadSoon();
}

QCoro::Task<void> Playlists::updateTitle(qint64 id, QString title) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  auto write = db->run([id, title](Connection& c) { db::updatePlaylistTitle(c, id, title); });
  co_await std::move(write);
  // The title is not patched into the state, so readers see it once the reload is in.
  reloadSoon();
}

QCoro::Task<void> Playlists::deletePlaylist(qint64 id) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  auto write = db->run([id](Connection& c) { db::deletePlaylist(c, id); });
  co_await std::move(write);
  reloadSoon();
}

QCoro::Task<void> Playlists::setArt(qint64 id, std::optional<QByteArray> image) {
  // Checked before the write is made, so a refused picture leaves the stored one alone. None skips
  // the check and goes on to clear it.
  if (image) playlists::checkImage(*image);
  std::shared_ptr<Db> db = ref().read(dbProvider);
  auto write = db->run([id, image](Connection& c) { db::updatePlaylistImage(c, id, image); });
  co_await std::move(write);
  reloadSoon();
}

QCoro::Task<void> Playlists::toggleMode(qint64 id) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  // Waits for the load instead of looking at state(): before the first load is in, a stored
  // collection would seem unknown and the press would be lost.
  auto loaded = future();
  const PlaylistsMap current = co_await std::move(loaded);
  if (!current.find(id)) co_return;
  // The switch is made in the row itself: a reload still on its way would otherwise make two
  // quick presses store the same mode twice.
  auto write = db->run([id](Connection& c) { db::togglePlaylistMode(c, id); });
  co_await std::move(write);
  reloadSoon();
}

QCoro::Task<qint64> Playlists::importPlaylist(QString path) {
  const QString name = playlists::baseNameWithoutExtension(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw PlaylistImportError(("Cannot read " + path + ": " + file.errorString()).toStdString());
  }
  const QByteArray bytes = file.readAll();
  // readAll reports a failure only through the file's error state; without this check a partly
  // read file would be imported as a shorter list.
  if (file.error() != QFileDevice::NoError) {
    throw PlaylistImportError(("Cannot read " + path + ": " + file.errorString()).toStdString());
  }
  file.close();
  const QStringList entries = playlists::parseM3U(playlists::decodeUtf8(bytes));
  // Waits for the catalogue to load, since matching against an empty one would drop every entry.
  auto catalogueTask = ref().readFuture(tracksProvider);
  const TracksState catalogue = co_await std::move(catalogueTask);
  std::vector<Track> tracks = playlists::matchEntries(
      entries, QFileInfo(path).absoluteDir().absolutePath(), catalogue.tracksById);
  // Entries without a track do not stop the import: if none match, the collection is created
  // empty.
  auto made = create(std::move(tracks), name);
  const qint64 id = co_await std::move(made);
  co_return id;
}

// ---------------------------------------------------------------------------- helpers

namespace playlists {

void checkImage(const QByteArray& bytes) {
  // The limit itself is allowed: 20971520 bytes pass, one more is refused.
  if (bytes.size() > Playlists::kMaxImageBytes) {
    throw PlaylistImageError("The picture is larger than 20 MB.");
  }
  static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
  static const QByteArray jpeg("\xff\xd8\xff", 3);
  // Only the leading signature is compared and nothing is decoded. Empty data matches neither and
  // is refused.
  if (!bytes.startsWith(png) && !bytes.startsWith(jpeg)) {
    throw PlaylistImageError("The file is not a JPEG or PNG image.");
  }
}

// "/music/Live.2.flac/" gives "Live.2", ".hidden" stays whole, and a path of nothing but slashes
// gives an empty string.
QString baseNameWithoutExtension(const QString& path) {
  qsizetype end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  const qsizetype start = path.lastIndexOf('/', end - 1) + 1;
  const QString component = path.mid(start, end - start);
  const qsizetype dot = component.lastIndexOf('.');
  return dot > 0 ? component.left(dot) : component;
}

QString decodeUtf8(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end of the data an error instead of keeping it for a
  // further call.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  // The conversion happens on assignment to a QString. With auto this would be an unconverted
  // proxy, and hasError below would be asked too early.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw PlaylistImportError("The playlist is not UTF-8 text.");
  return text;
}

QStringList parseM3U(const QString& text) {
  QStringList entries;
  qsizetype start = 0;
  const qsizetype n = text.size();
  auto take = [&](qsizetype end) {
    // The length test comes first: on an empty line, text[start] is the line break or lies past
    // the end.
    if (end > start && text[start] != '#') entries << text.mid(start, end - start);
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar ch = text[i];
    if (ch != '\n' && ch != '\r') continue;
    take(i);
    // Skips the LF of a CR LF so that the pair ends one line: "a\r\n#x\rb" gives "a" and "b".
    if (ch == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Takes a last line that has no break after it. After a closing break, start equals n and
  // nothing is added.
  take(n);
  return entries;
}

std::vector<Track> matchEntries(const QStringList& entries, const QString& playlistFolder,
                                const TrackMap& tracks) {
  // Both hashes point into `tracks`, which has to stay in place until the matches are copied out.
  QHash<QString, const Track*> byPath;
  QHash<QString, const Track*> byBaseName;
  byPath.reserve(tracks.size());
  byBaseName.reserve(tracks.size());
  for (const Track& t : tracks) {
    // Both sides are cleaned so that differing spellings of a path meet. insert replaces an
    // earlier entry, so the last track with a given key wins.
    byPath.insert(QDir::cleanPath(Paths::resolvedPath(t.location, t.path)), &t);
    byBaseName.insert(baseNameWithoutExtension(t.path), &t);
  }
  std::vector<Track> matched;
  matched.reserve(size_t(entries.size()));
  for (const QString& entry : entries) {
    // In the folder "/music/lists" the entry "../a/x.flac" becomes "/music/a/x.flac".
    const QString own =
        QDir::cleanPath(entry.startsWith('/') ? entry : playlistFolder + '/' + entry);
    const Track* track = byPath.value(own);
    // value gives null for a missing key. The entry "/old/Song.mp3", with no track there, finds
    // "/music/Song.flac", as folder and extension no longer count.
    if (!track) track = byBaseName.value(baseNameWithoutExtension(entry));
    if (track) matched.push_back(*track);
  }
  return matched;
}

}  // namespace playlists
}  // namespace sorvella
