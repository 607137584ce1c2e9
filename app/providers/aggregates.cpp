/*
 * Turns the album and track catalogue into the lists of tag values with album counts and of
 * classical works. A provider build awaits the part of the catalogue it depends on, then passes it
 * to plain functions that count, sort or filter and keep no state between calls. The filtered list
 * is built from the complete list of its kind, so a new query does not count the albums again. An
 * entry without a value stands for albums lacking that kind of tag, and it stays distinct from an
 * entry whose value is empty text.
 */
#include "providers/aggregates.h"

#include <QSet>
#include <algorithm>

#include "core/sort_key.h"
#include "core/sort_mode.h"
#include "providers/select_data.h"

namespace sorvella {

// Returns a reference into the album, so the result must not be used after the album is gone.
const QStringList& extractValue(AggregateExtractor extractor, const Album& album) {
  switch (extractor) {
    case AggregateExtractor::albumArtists:
      return album.albumArtists.values();
    case AggregateExtractor::allArtists:
      return album.allArtists.values();
    case AggregateExtractor::artists:
      return album.artists.values();
    case AggregateExtractor::composers:
      return album.composers.values();
    case AggregateExtractor::genres:
      return album.genres.values();
    case AggregateExtractor::performers:
      return album.performers.values();
    case AggregateExtractor::labels:
      return album.labels.values();
    case AggregateExtractor::years:
      return album.years.values();
  }
  // Reached only if the extractor holds a number that matches no case above.
  return album.years.values();
}

AlbumsFilter albumFilter(AggregateExtractor extractor, const QString& value) {
  AlbumsFilter f;
  f.sortOrder = SortMode::desc;
  f.sortField = MusicSortField::year;
  switch (extractor) {
    // The three artist kinds share one filter field, so the resulting filter no longer tells which
    // kind the value came from.
    case AggregateExtractor::albumArtists:
    case AggregateExtractor::allArtists:
    case AggregateExtractor::artists:
      f.artists = TextSet::of({value});
      break;
    case AggregateExtractor::composers:
      f.composer = value;
      break;
    case AggregateExtractor::genres:
      f.genres = TextSet::of({value});
      break;
    case AggregateExtractor::performers:
      f.performer = value;
      break;
    case AggregateExtractor::labels:
      f.label = value;
      break;
    case AggregateExtractor::years: {
      // A plain decimal integer, an optional sign and digits, nothing around them.
      bool ok = false;
      const qint64 year = value.toLongLong(&ok, 10);
      // toLongLong accepts white space around the digits, so both ends are checked here: "1999"
      // sets the year, " 1999" does not. The empty test must precede front() and back().
      if (ok && !value.isEmpty() && !value.front().isSpace() && !value.back().isSpace())
        f.year = year;
      break;
    }
  }
  return f;
}

// Only a missing value selects the albums without the kind; an empty string is still passed on as
// a value.
AlbumsFilter albumFilterOfEntry(AggregateExtractor extractor, const std::optional<QString>& value) {
  if (value) return albumFilter(extractor, *value);
  AlbumsFilter f;
  f.without = extractor;
  return f;
}

QString AggregateCount::toString() const {
  return "AggregateCount(count: " + QString::number(count) +
         ", value: " + (value ? *value : QStringLiteral("null")) + ")";
}

QString FilteredAggregateQuery::toString() const {
  return "FilteredAggregateQuery(extractor: " + sorvella::toString(extractor) +
         ", query: " + query + ")";
}

// An album counts once for each of its listed values, so the counts can add up to more than the
// number of albums. Genres {Rock, Jazz}, {Rock} and {} give Rock 2, Jazz 1 and no value 1, which
// are then sorted to no value, Jazz, Rock.
AggregateCounts aggregateAlbums(const QList<const Album*>& albums, AggregateExtractor extractor) {
  // Insertion order kept by an index into `counts`; values compared exactly.
  AggregateCounts counts;
  // Holds positions rather than pointers, because appending to counts can move its entries.
  QHash<QString, qsizetype> indexOf;
  qsizetype noneIndex = -1;
  for (const Album* album : albums) {
    const QStringList& values = extractValue(extractor, *album);
    if (values.isEmpty()) {
      if (noneIndex < 0) {
        noneIndex = counts.size();
        // Starts at 0 explicitly, since the field's default of 1 would count the first album
        // twice.
        counts.append({0, std::nullopt});
      }
      ++counts[noneIndex].count;
      continue;
    }
    for (const QString& v : values) {
      auto it = indexOf.constFind(v);
      if (it == indexOf.constEnd()) {
        it = indexOf.insert(v, counts.size());
        counts.append({0, v});
      }
      ++counts[*it].count;
    }
  }
  struct Keyed {
    QString key;
    AggregateCount entry;
  };
  // Each sort key is computed once here instead of at every comparison. "Rock" and "rock" share a
  // key but remain separate entries, and the stable sort leaves them in the order first met.
  std::vector<Keyed> keyed;
  keyed.reserve(size_t(counts.size()));
  for (const AggregateCount& c : counts)
    keyed.push_back({removeDiacritics(c.value.value_or(QString()).toLower()), c});
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  AggregateCounts out;
  out.reserve(counts.size());
  for (const Keyed& k : keyed) out.append(k.entry);
  return out;
}

AggregateCounts aggregatesOf(const AlbumMap& albums, AggregateExtractor extractor) {
  QList<const Album*> refs;
  refs.reserve(albums.size());
  // The pointers refer to the caller's map and are used only within this call; the returned
  // entries own their text.
  for (const Album& a : albums) refs.append(&a);
  AggregateCounts sorted = aggregateAlbums(refs, extractor);
  // Reversing also moves the entry without a value from the front to the end: none, 1999, 2001
  // becomes 2001, 1999, none.
  if (extractor == AggregateExtractor::years) std::reverse(sorted.begin(), sorted.end());
  return sorted;
}

AggregateCounts filterAggregates(const AggregateCounts& counts, const QString& query) {
  // Trimming only decides whether the query is blank. Spaces count in the match, so " rock" finds
  // "Hard Rock" but not "Rock". The entry without a value is dropped for any query that is not
  // blank.
  if (query.trimmed().isEmpty()) return counts;
  const QString lowered = query.toLower();
  AggregateCounts out;
  for (const AggregateCount& c : counts) {
    if (c.value && c.value->toLower().contains(lowered)) out.append(c);
  }
  return out;
}

QList<ClassicalWork> worksOf(const TrackMap& tracks) {
  QList<ClassicalWork> works;
  QSet<ClassicalWork> seen;
  for (const Track& t : tracks) {
    if (!t.work || !t.composer) continue;
    ClassicalWork w{*t.composer, *t.work};
    // Composer and work together identify an entry: "Mass" by composers A and B gives two entries,
    // and a second track of A's "Mass" adds none.
    if (seen.contains(w)) continue;
    seen.insert(w);
    // Moved only after the set has taken its copy; the other order would insert an emptied work.
    works.append(std::move(w));
  }
  // Works with equal titles stay in the order their tracks were met, as the composer is not
  // compared.
  std::stable_sort(works.begin(), works.end(),
                   [](const ClassicalWork& a, const ClassicalWork& b) { return a.work < b.work; });
  return works;
}

namespace {

struct SameValuesOfKind {
  AggregateExtractor kind;
  bool operator()(const Album& a, const Album& b) const {
    return extractValue(kind, a) == extractValue(kind, b);
  }
};

struct SameWork {
  bool operator()(const Track& a, const Track& b) const {
    return a.work == b.work && a.composer == b.composer;
  }
};

}  // namespace

QCoro::Task<AggregateCounts> buildAggregates(platform::Ref& ref,
                                             const AggregateExtractor& extractorArgument) {
  // Copied before the first suspension, because the referenced argument may be gone when the
  // coroutine resumes.
  const AggregateExtractor extractor = extractorArgument;
  // Counted again only when a value of the kind changes, not for a play or a rating.
  auto task = selectData(ref, albumsProvider, [extractor](const AlbumMap& albums) {
    return SameShownValues<AlbumMap, SameValuesOfKind>{albums, {extractor}};
  });
  const auto selected = co_await std::move(task);
  co_return aggregatesOf(selected.map, extractor);
}

QCoro::Task<AggregateCounts> buildFilteredAggregates(platform::Ref& ref,
                                                     const FilteredAggregateQuery& queryArgument) {
  const FilteredAggregateQuery query = queryArgument;
  // Watches the unfiltered list, so this query is filtered again when the counts of its kind
  // change.
  auto task = ref.watchFuture(aggregatesProvider(query.extractor));
  const AggregateCounts counts = co_await std::move(task);
  co_return filterAggregates(counts, query.query);
}

QCoro::Task<QList<ClassicalWork>> buildWorks(platform::Ref& ref) {
  // Made again only when a track's work or composer changes.
  auto task = selectData(ref, tracksProvider, [](const TracksState& s) {
    return SameShownValues<TrackMap, SameWork>{s.tracksById, {}};
  });
  const auto selected = co_await std::move(task);
  // Runs over the whole selected map each time, so the list never carries works over from an
  // earlier build.
  co_return worksOf(selected.map);
}

}  // namespace sorvella
