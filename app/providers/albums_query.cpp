#include "providers/albums_query.h"

#include <limits>
#include <vector>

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

qint64 msecsOr(const QDateTime& t, qint64 fallback) {
  return t.isValid() ? t.toMSecsSinceEpoch() : fallback;
}

// Before every real date, as a date in year 0 would be.
constexpr qint64 kNeverPlayed = std::numeric_limits<qint64>::min();

using AlbumRef = const Album*;

// Date-time keys cost a time-zone conversion each, so they are worked out once per album
// rather than at every comparison.
template <typename Key>
std::vector<AlbumRef> sortedByTime(const std::vector<AlbumRef>& items, SortMode mode,
                                   bool thenYearDesc, Key key) {
  struct Keyed {
    qint64 time;
    qint64 year;
    AlbumRef album;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (AlbumRef a : items) keyed.push_back({key(a), a->year.value_or(0), a});
  auto sorted = sortedByMode(keyed, mode, [](const Keyed& k) { return k.time; });
  std::vector<Keyed> out =
      thenYearDesc
          ? std::move(sorted).thenBy(SortMode::desc, [](const Keyed& k) { return k.year; }).toList()
          : std::move(sorted).toList();
  std::vector<AlbumRef> refs;
  refs.reserve(out.size());
  for (const Keyed& k : out) refs.push_back(k.album);
  return refs;
}

std::vector<AlbumRef> sortedRefs(const std::vector<AlbumRef>& items, const AlbumsFilter& filter) {
  const SortMode mode = filter.sortOrder;
  const auto yearDesc = [](AlbumRef a) { return a->year.value_or(0); };
  switch (filter.sortField) {
    case MusicSortField::album:
      return sortedByMode(items, mode, [](AlbumRef a) { return a->title; }).toList();
    case MusicSortField::artist:
      return sortedByMode(items, mode, [](AlbumRef a) { return a->artistSortKey(); })
          .thenBy(SortMode::asc, [](AlbumRef a) { return a->title; })
          .toList();
    case MusicSortField::lastAdded:
      return sortedByTime(items, mode, false, [](AlbumRef a) { return msecsOr(a->createdAt, 0); });
    case MusicSortField::lastModified:
      return sortedByTime(items, mode, false,
                          [](AlbumRef a) { return msecsOr(a->lastModified, 0); });
    case MusicSortField::lastPlayed:
      return sortedByTime(items, mode, true, [](AlbumRef a) {
        return a->lastPlayed ? msecsOr(*a->lastPlayed, kNeverPlayed) : kNeverPlayed;
      });
    case MusicSortField::mostPlayed:
      return sortedByMode(items, mode, [](AlbumRef a) { return a->playCount; })
          .thenBy(SortMode::desc, yearDesc)
          .toList();
    case MusicSortField::rating:
      return sortedByMode(items, mode, [](AlbumRef a) { return a->rating.value_or(0.0); })
          .thenBy(SortMode::desc, yearDesc)
          .toList();
    case MusicSortField::title:
      return items;
    case MusicSortField::year:
      return sortedByMode(items, mode, yearDesc).toList();
  }
  return items;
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
  std::vector<AlbumRef> kept;
  kept.reserve(size_t(albums.size()));
  for (const Album& album : albums) {
    if (albumPassesFilter(album, filter)) kept.push_back(&album);
  }
  const std::vector<AlbumRef> sorted = sortedRefs(kept, filter);
  qsizetype count = qsizetype(sorted.size());
  if (filter.limit) count = std::clamp<qsizetype>(qsizetype(*filter.limit), 0, count);
  QList<Album> out;
  out.reserve(count);
  for (qsizetype i = 0; i < count; ++i) out.append(*sorted[size_t(i)]);
  return out;
}

QCoro::Task<QList<Album>> FilteredAlbums::build(platform::Ref& ref) {
  const AlbumsFilter filter = filter_;
  auto task = ref.watchFuture(albumsProvider);
  const AlbumMap albums = co_await std::move(task);
  co_return filterAndSortAlbums(albums, filter);
}

}  // namespace sorvella
