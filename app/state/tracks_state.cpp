#include "state/tracks_state.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThreadPool>

namespace sorvella {

namespace catalogue {

namespace {
// Blocks with more entries than this are freed on a worker thread.
constexpr size_t kFreeElsewhereAbove = 2000;
}  // namespace

template <typename Block>
std::shared_ptr<const Block> share(Block block, size_t entries) {
  auto* raw = new Block(std::move(block));
  if (entries <= kFreeElsewhereAbove) return std::shared_ptr<const Block>(raw);
  return std::shared_ptr<const Block>(raw, [](const Block* b) {
    // Freeing a hundred thousand rows takes tens of milliseconds.
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
      QThreadPool::globalInstance()->start([b] { delete b; });
    } else {
      delete b;
    }
  });
}

template std::shared_ptr<const TrackBlock> share(TrackBlock, size_t);
template std::shared_ptr<const AlbumBlock> share(AlbumBlock, size_t);

}  // namespace catalogue

// ------------------------------------------------------------------------------ TrackMap

TrackMap TrackMap::of(std::vector<Track> tracks) {
  catalogue::TrackBlock block;
  block.tracks.reserve(tracks.size());
  for (Track& t : tracks) {
    if (block.positionById.contains(t.id)) continue;
    const auto position = qint32(block.tracks.size());
    block.positionById.insert(t.id, position);
    block.rowOrder.push_back(position);
    block.tracks.push_back(std::move(t));
  }
  const size_t n = block.tracks.size();
  return TrackMap(catalogue::share(std::move(block), n));
}

qint32 TrackMap::position(qint64 id) const {
  if (!block_) return -1;
  return block_->positionById.value(id, -1);
}

const Track& TrackMap::atPosition(qint32 position) const {
  if (!overlay_.isEmpty()) {
    auto it = overlay_.constFind(position);
    if (it != overlay_.constEnd()) return *it;
  }
  return block_->tracks[size_t(position)];
}

const Track* TrackMap::find(qint64 id) const {
  const qint32 p = position(id);
  return p < 0 ? nullptr : &atPosition(p);
}

std::optional<Track> TrackMap::value(qint64 id) const {
  const Track* t = find(id);
  return t ? std::optional<Track>(*t) : std::nullopt;
}

const Track& TrackMap::at(qsizetype rowIndex) const { return atPosition(block_->rowOrder[size_t(rowIndex)]); }

QList<qint64> TrackMap::keys() const {
  QList<qint64> ids;
  ids.reserve(size());
  for (const Track& t : *this) ids << t.id;
  return ids;
}

TrackMap TrackMap::withReplaced(const Track& track) const {
  const qint32 p = position(track.id);
  if (p < 0) return *this;
  TrackMap copy = *this;
  copy.overlay_.insert(p, track);
  return copy;
}

bool TrackMap::operator==(const TrackMap& o) const {
  if (isSameAs(o)) return true;
  if (size() != o.size()) return false;
  if (block_ == o.block_) {
    for (auto it = overlay_.constBegin(); it != overlay_.constEnd(); ++it) {
      if (!(atPosition(it.key()) == o.atPosition(it.key()))) return false;
    }
    for (auto it = o.overlay_.constBegin(); it != o.overlay_.constEnd(); ++it) {
      if (!(atPosition(it.key()) == o.atPosition(it.key()))) return false;
    }
    return true;
  }
  for (const Track& t : *this) {
    const Track* other = o.find(t.id);
    if (!other || !(*other == t)) return false;
  }
  return true;
}

QString TrackMap::toString() const {
  QStringList entries;
  for (const Track& t : *this) entries << QString::number(t.id) + QStringLiteral(": ") + t.toString();
  return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

// ------------------------------------------------------------------------------ AlbumMap

AlbumMap AlbumMap::of(std::vector<Album> albums) {
  catalogue::AlbumBlock block;
  block.albums.reserve(albums.size());
  for (Album& a : albums) {
    if (block.positionByKey.contains(a.key)) continue;
    block.positionByKey.insert(a.key, qint32(block.albums.size()));
    block.albums.push_back(std::move(a));
  }
  const size_t n = block.albums.size();
  return AlbumMap(catalogue::share(std::move(block), n));
}

qint32 AlbumMap::position(const AlbumKey& key) const {
  if (!block_) return -1;
  return block_->positionByKey.value(key, -1);
}

const Album& AlbumMap::at(qsizetype index) const {
  if (!overlay_.isEmpty()) {
    auto it = overlay_.constFind(qint32(index));
    if (it != overlay_.constEnd()) return *it;
  }
  return block_->albums[size_t(index)];
}

const Album* AlbumMap::find(const AlbumKey& key) const {
  const qint32 p = position(key);
  return p < 0 ? nullptr : &at(p);
}

std::optional<Album> AlbumMap::value(const AlbumKey& key) const {
  const Album* a = find(key);
  return a ? std::optional<Album>(*a) : std::nullopt;
}

QList<AlbumKey> AlbumMap::keys() const {
  QList<AlbumKey> out;
  out.reserve(size());
  for (const Album& a : *this) out << a.key;
  return out;
}

AlbumMap AlbumMap::withReplaced(const Album& album) const {
  const qint32 p = position(album.key);
  if (p < 0) return *this;
  AlbumMap copy = *this;
  copy.overlay_.insert(p, album);
  return copy;
}

bool AlbumMap::operator==(const AlbumMap& o) const {
  if (isSameAs(o)) return true;
  if (size() != o.size()) return false;
  if (block_ == o.block_) {
    for (auto it = overlay_.constBegin(); it != overlay_.constEnd(); ++it) {
      if (!(at(it.key()) == o.at(it.key()))) return false;
    }
    for (auto it = o.overlay_.constBegin(); it != o.overlay_.constEnd(); ++it) {
      if (!(at(it.key()) == o.at(it.key()))) return false;
    }
    return true;
  }
  for (const Album& a : *this) {
    const Album* other = o.find(a.key);
    if (!other || !(*other == a)) return false;
  }
  return true;
}

QString AlbumMap::toString() const {
  QStringList entries;
  for (const Album& a : *this) entries << a.key.toString() + QStringLiteral(": ") + a.toString();
  return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

// --------------------------------------------------------------------------- TracksState

bool TracksState::operator==(const TracksState& o) const {
  return tracksById == o.tracksById && albums == o.albums;
}

QString TracksState::toString() const {
  return QStringLiteral("TracksState(albums: ") + albums.toString() + QStringLiteral(", tracksById: ") +
         tracksById.toString() + u')';
}

}  // namespace sorvella
