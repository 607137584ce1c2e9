#include "providers/catalogue_patch.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

#include "db/track_io.h"

namespace sorvella::catalogue {

namespace {

// Below this many replaced rows a patch is always worth it; above it, only while the
// replacements stay a small part of the catalogue (each read of a replaced row looks it up).
constexpr qsizetype kAlwaysPatchUpTo = 5000;

qint32 firstPosition(const Album& album, const TrackBlock& block) {
  qint32 first = std::numeric_limits<qint32>::max();
  for (const Track& t : album.tracks) first = std::min(first, block.position(t.id));
  return first;
}

}  // namespace

std::optional<TracksState> withChangedRows(const TracksState& base,
                                           const std::vector<Track>& changed,
                                           bool groupByAlbumArtist,
                                           const QString& splitCharacters) {
  if (changed.empty()) return base;
  const std::shared_ptr<const TrackBlock>& block = base.tracksById.block();
  if (!block) return std::nullopt;
  const qsizetype replaced = base.tracksById.replacedCount() + qsizetype(changed.size());
  if (replaced > std::max(kAlwaysPatchUpTo, base.tracksById.size() / 4)) return std::nullopt;

  // Which albums change: those a changed row was in, and those it is in now.
  QSet<qint64> changedIds;
  QHash<AlbumKey, QList<qint64>> joining;
  QList<AlbumKey> affected;
  QSet<AlbumKey> seen;
  const auto touch = [&](const AlbumKey& key) {
    if (!seen.contains(key)) {
      seen.insert(key);
      affected.append(key);
    }
  };
  for (const Track& row : changed) {
    const Track* old = base.tracksById.find(row.id);
    if (!old) return std::nullopt;
    const AlbumKey from = TrackIO::toAlbumKey(*old, groupByAlbumArtist);
    if (!base.albums.contains(from)) return std::nullopt;  // grouped otherwise: load again
    const AlbumKey to = TrackIO::toAlbumKey(row, groupByAlbumArtist);
    changedIds.insert(row.id);
    joining[to].append(row.id);
    touch(from);
    touch(to);
  }
  const TrackMap tracks = base.tracksById.withReplaced(changed);

  // Each affected album made again from its tracks now, taken in row order as a load takes
  // them; an album without tracks left is dropped.
  std::vector<Album> remade;
  QSet<AlbumKey> dropped;
  bool sameAlbumsInSameOrder = true;
  for (const AlbumKey& key : affected) {
    const Album* before = base.albums.find(key);
    QList<qint64> ids;
    if (before) {
      for (const Track& t : before->tracks)
        if (!changedIds.contains(t.id)) ids << t.id;
    }
    ids += joining.value(key);
    if (ids.isEmpty()) {
      dropped.insert(key);
      sameAlbumsInSameOrder = false;
      continue;
    }
    std::sort(ids.begin(), ids.end(),
              [&](qint64 a, qint64 b) { return block->position(a) < block->position(b); });
    std::vector<Track> members;
    members.reserve(size_t(ids.size()));
    for (qint64 id : ids) members.push_back(*tracks.find(id));
    remade.push_back(Album::fromTracks(members, groupByAlbumArtist, splitCharacters));
    if (!before || firstPosition(*before, *block) != block->position(ids.front()))
      sameAlbumsInSameOrder = false;
  }
  if (sameAlbumsInSameOrder) return TracksState{base.albums.withReplaced(remade), tracks};

  // Albums came, went or moved: every album in the order of its first track among the rows.
  QHash<AlbumKey, qsizetype> remadeAt;
  for (size_t i = 0; i < remade.size(); ++i) remadeAt.insert(remade[i].key, qsizetype(i));
  std::vector<std::pair<qint32, const Album*>> placed;
  placed.reserve(size_t(base.albums.size()) + remade.size());
  for (const Album& album : base.albums) {
    if (dropped.contains(album.key) || remadeAt.contains(album.key)) continue;
    placed.emplace_back(firstPosition(album, *block), &album);
  }
  for (const Album& album : remade) placed.emplace_back(firstPosition(album, *block), &album);
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Album> albums;
  albums.reserve(placed.size());
  for (const auto& [position, album] : placed) albums.push_back(*album);
  return TracksState{AlbumMap::of(std::move(albums)), tracks};
}

}  // namespace sorvella::catalogue
