#include "providers/albums_query.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/epoch_msecs.h"
#include "core/sort_mode.h"
#include "providers/aggregates.h"

namespace sorvella {

namespace {

bool anyIn(const TextSet& wanted, const CaseInsensitiveSet& have) {
  for (const QString& text : wanted) {
    if (have.contains(text)) return true;
  }
  return false;
}

qint64 msecsOr(EpochMSecs& epoch, const QDateTime& t, qint64 fallback) {
  return t.isValid() ? epoch(t) : fallback;
}

// Before every real date, as a date in year 0 would be.
constexpr qint64 kNeverPlayed = std::numeric_limits<qint64>::min();

using AlbumRef = const Album*;

// The albums ordered by `key` in `mode`, equal keys by `tie` (a three-way comparison), then in
// their input order; only the first `limit` are ordered and kept when a limit is given, so a
// strip of 30 albums costs a selection, not a sort of the catalogue. Keys are worked out once
// per album: date-time keys cost a time-zone conversion each (EpochMSecs makes most of them cheap).
template <typename Key, typename Tie>
std::vector<AlbumRef> ordered(const std::vector<AlbumRef>& items, SortMode mode,
                              std::optional<qint64> limit, Key key, Tie tie) {
  using K = std::remove_cvref_t<decltype(key(items.front()))>;
  struct Keyed {
    K key;
    size_t index;
    AlbumRef album;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keyed.push_back({key(items[i]), i, items[i]});
  const bool asc = mode == SortMode::asc;
  const auto before = [asc, &tie](const Keyed& a, const Keyed& b) {
    if (a.key < b.key) return asc;
    if (b.key < a.key) return !asc;
    if (const int c = tie(a.album, b.album); c != 0) return c < 0;
    return a.index < b.index;
  };
  size_t count = keyed.size();
  if (limit) count = std::min(count, size_t(std::max<qint64>(0, *limit)));
  if (count < keyed.size()) {
    std::partial_sort(keyed.begin(), keyed.begin() + qsizetype(count), keyed.end(), before);
  } else {
    std::sort(keyed.begin(), keyed.end(), before);
  }
  std::vector<AlbumRef> refs;
  refs.reserve(count);
  for (size_t i = 0; i < count; ++i) refs.push_back(keyed[i].album);
  return refs;
}

int noTie(AlbumRef, AlbumRef) {
  return 0;
}
// Ties of the play and rating sorts: the newer year first.
int yearDescending(AlbumRef a, AlbumRef b) {
  const qint64 ya = a->year.value_or(0);
  const qint64 yb = b->year.value_or(0);
  return ya > yb ? -1 : (ya < yb ? 1 : 0);
}

std::vector<AlbumRef> sortedRefs(const std::vector<AlbumRef>& items, const AlbumsFilter& filter) {
  const SortMode mode = filter.sortOrder;
  const std::optional<qint64> limit = filter.limit;
  EpochMSecs epoch;
  switch (filter.sortField) {
    case MusicSortField::album:
      return ordered(
          items, mode, limit, [](AlbumRef a) { return a->title; }, noTie);
    case MusicSortField::artist:
      return ordered(
          items, mode, limit, [](AlbumRef a) { return a->artistSortKey(); },
          [](AlbumRef a, AlbumRef b) { return a->title.compare(b->title); });
    case MusicSortField::lastAdded:
      return ordered(
          items, mode, limit, [&epoch](AlbumRef a) { return msecsOr(epoch, a->createdAt, 0); },
          noTie);
    case MusicSortField::lastModified:
      return ordered(
          items, mode, limit, [&epoch](AlbumRef a) { return msecsOr(epoch, a->lastModified, 0); },
          noTie);
    case MusicSortField::lastPlayed:
      return ordered(
          items, mode, limit,
          [&epoch](AlbumRef a) {
            return a->lastPlayed ? msecsOr(epoch, *a->lastPlayed, kNeverPlayed) : kNeverPlayed;
          },
          yearDescending);
    case MusicSortField::mostPlayed:
      return ordered(
          items, mode, limit, [](AlbumRef a) { return a->playCount; }, yearDescending);
    case MusicSortField::rating:
      return ordered(
          items, mode, limit, [](AlbumRef a) { return a->rating.value_or(0.0); }, yearDescending);
    case MusicSortField::title:
      break;
    case MusicSortField::year:
      return ordered(
          items, mode, limit, [](AlbumRef a) { return a->year.value_or(0); }, noTie);
  }
  std::vector<AlbumRef> out = items;
  if (limit) out.resize(std::min(out.size(), size_t(std::max<qint64>(0, *limit))));
  return out;
}

}  // namespace

bool albumPassesFilter(const Album& album, const AlbumsFilter& f) {
  if (f.artists && !anyIn(*f.artists, album.allArtists)) return false;
  if (f.composer && !album.composers.containsLowered(f.composer->toLower())) return false;
  if (f.genres && !anyIn(*f.genres, album.genres)) return false;
  if (f.label && !album.labels.containsLowered(f.label->toLower())) return false;
  if (f.match && !album.matchesTerm(f.match->toLower())) return false;
  if (f.performer && !album.performers.containsLowered(f.performer->toLower())) return false;
  if (f.work && !(album.works.containsLowered(f.work->work.toLower()) &&
                  album.composers.containsLowered(f.work->composer.toLower())))
    return false;
  if (f.year && !album.years.contains(QString::number(*f.year))) return false;
  if (f.without && !extractValue(*f.without, album).isEmpty()) return false;
  return true;
}

QList<Album> filterAndSortAlbums(const AlbumMap& albums, const AlbumsFilter& filter) {
  return sharedFilteredAlbums(albums, filter).toList();
}

AlbumList sharedFilteredAlbums(const AlbumMap& albums, const AlbumsFilter& filter) {
  std::vector<AlbumRef> kept;
  kept.reserve(size_t(albums.size()));
  for (const Album& album : albums) {
    if (albumPassesFilter(album, filter)) kept.push_back(&album);
  }
  const std::vector<AlbumRef> sorted = sortedRefs(kept, filter);
  // An album of the load's block is shared with the block; one that replaced it (a play,
  // a patch) lives in the map's small overlay and is copied.
  const auto& block = albums.block();
  const Album* first = block && !block->values.empty() ? block->values.data() : nullptr;
  const Album* last = first ? first + block->values.size() : nullptr;
  QList<AlbumList::Shared> out;
  out.reserve(qsizetype(sorted.size()));
  for (AlbumRef album : sorted) {
    if (first && album >= first && album < last) {
      out.append(AlbumList::Shared(block, album));
    } else {
      out.append(std::make_shared<const Album>(*album));
    }
  }
  return AlbumList(std::move(out));
}

bool keepsPlaceInFilter(const Album& a, const Album& b, const AlbumsFilter& f) {
  if (albumPassesFilter(a, f) != albumPassesFilter(b, f)) return false;
  switch (f.sortField) {
    case MusicSortField::album:
      return a.title == b.title;
    case MusicSortField::artist:
      return a.artistSortKey() == b.artistSortKey() && a.title == b.title;
    case MusicSortField::lastAdded:
      return a.createdAt == b.createdAt;
    case MusicSortField::lastModified:
      return a.lastModified == b.lastModified;
    case MusicSortField::lastPlayed:
      return a.lastPlayed == b.lastPlayed && a.year == b.year;
    case MusicSortField::mostPlayed:
      return a.playCount == b.playCount && a.year == b.year;
    case MusicSortField::rating:
      return a.rating == b.rating && a.year == b.year;
    case MusicSortField::title:
      return true;
    case MusicSortField::year:
      return a.year == b.year;
  }
  return false;
}

std::shared_ptr<const std::vector<qint32>> FilteredAlbums::listPositions(const AlbumMap& albums,
                                                                         const AlbumList& list) {
  const auto& block = albums.block();
  if (!block) return {};
  auto at = std::make_shared<std::vector<qint32>>(block->values.size(), -1);
  const Album* first = block->values.data();
  const Album* last = first + block->values.size();
  for (qsizetype i = 0; i < list.size(); ++i) {
    // Albums shared with the block lie in it; a replaced one is looked up by its key.
    const Album* album = list.shared(i).get();
    const qint32 position =
        album >= first && album < last ? qint32(album - first) : block->position(album->key);
    if (position >= 0) (*at)[size_t(position)] = qint32(i);
  }
  return at;
}

FilteredAlbums::Made FilteredAlbums::made(AlbumMap albums, const AlbumsFilter& filter) {
  AlbumList list = sharedFilteredAlbums(albums, filter);
  auto at = listPositions(albums, list);
  return Made{std::move(albums), std::move(list), std::move(at)};
}

std::optional<FilteredAlbums::Made> FilteredAlbums::keptFrom(const AlbumMap& albums) const {
  if (!made_ || !made_->listAt) return std::nullopt;
  const auto changes = albums.changesSince(made_->albums);
  if (!changes) return std::nullopt;
  const auto& block = *albums.block();
  std::vector<std::pair<qsizetype, AlbumList::Shared>> replaced;
  for (const auto& [before, after] : *changes) {
    if (!keepsPlaceInFilter(*before, *after, filter_)) return std::nullopt;
    // Values alike (a replacement made again with the same content) keep their shared album.
    if (*before == *after) continue;
    const qint32 position = block.position(after->key);
    if (position < 0 || size_t(position) >= made_->listAt->size()) return std::nullopt;
    const qint32 at = (*made_->listAt)[size_t(position)];
    if (at >= 0) replaced.emplace_back(at, std::make_shared<const Album>(*after));
  }
  // Only the changed albums are made anew; the rest stay shared with the last list, and
  // every album keeps its place.
  return Made{albums, made_->list.withReplaced(replaced), made_->listAt};
}

QCoro::Task<AlbumList> FilteredAlbums::build(platform::Ref& ref) {
  auto task = ref.watchFuture(albumsProvider);
  const AlbumMap albums = co_await std::move(task);
  std::optional<Made> next = keptFrom(albums);
  if (!next) {
    // Small catalogues are done before a thread could be woken.
    constexpr qsizetype kOnWorkerFrom = 2000;
    if (albums.size() < kOnWorkerFrom) {
      next = made(albums, filter_);
    } else {
      QFuture<Made> making =
          QtConcurrent::run([albums, filter = filter_] { return made(albums, filter); });
      next = co_await making;
    }
  }
  // Any build's pair is a true one, so one that finished after a newer one may stay.
  made_ = std::move(next);
  // A copy: QCoro's return_value takes an lvalue through a forwarding reference and moves
  // from it, which would empty the kept list.
  AlbumList list = made_->list;
  co_return list;
}

}  // namespace sorvella
