/*
 * Finds the albums, names and tracks whose folded text contains the folded query. The query
 * notifier holds the text and the chosen types; the index is built from the catalogue and the
 * aggregates, and a search goes through it in two steps. Matching yields places in the index's
 * maps and plain names, and those places are then turned into albums and tracks. Keeping the steps
 * apart lets GlobalSearch reuse its last matches while neither the index nor the query changes,
 * and still hand out the catalogue's current values.
 */
#include "providers/global_search.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "core/freed_elsewhere.h"
#include "core/sort_key.h"
#include "providers/lookups.h"
#include "providers/select_data.h"
#include "providers/tracks.h"

namespace sorvella {

namespace {

// Indexed by the enum's value, so the order must stay that of GlobalSearchResultType: albums is 0,
// tracks is 4. The same names are read back by globalSearchResultTypeFromName.
constexpr const char* kTypeNames[] = {"albums", "artists", "composers", "labels", "tracks"};

// What the index searches and its results show of an album and of a track.
struct SameAlbumTexts {
  // The key counts beside the title because the index folds the key's album name. A field that the
  // index starts to search has to be compared here too, or an edit of it would leave the index
  // with the old text.
  bool operator()(const Album& a, const Album& b) const {
    return a.key == b.key && a.title == b.title && a.allArtists == b.allArtists &&
           a.composers == b.composers && a.performers == b.performers;
  }
};
struct SameTrackTexts {
  bool operator()(const Track& a, const Track& b) const {
    return a.title == b.title && a.artist == b.artist && a.album == b.album;
  }
};

// Text of spaces only is blank as well. This decides only whether to search at all; the term
// itself keeps its spaces.
bool isBlank(const QString& text) {
  return text.trimmed().isEmpty();
}

// The branch is chosen at compile time because QString has no toString() to call.
template <typename T>
QString listText(const QList<T>& items) {
  QStringList parts;
  for (const T& item : items) {
    if constexpr (std::is_same_v<T, QString>)
      parts << item;
    else
      parts << item.toString();
  }
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

}  // namespace

QString nameOf(GlobalSearchResultType type) {
  return QLatin1String(kTypeNames[int(type)]);
}

// The comparison is exact, so "Albums" or an unknown name gives nothing.
std::optional<GlobalSearchResultType> globalSearchResultTypeFromName(const QString& name) {
  for (int i = 0; i < kGlobalSearchResultTypeCount; ++i) {
    if (name == QLatin1String(kTypeNames[i])) return GlobalSearchResultType(i);
  }
  return std::nullopt;
}

QString GlobalSearchQueryState::toString() const {
  QStringList types;
  // Goes through the enum rather than the set, whose iteration order is not fixed, so that equal
  // queries give the same type list.
  for (int i = 0; i < kGlobalSearchResultTypeCount; ++i) {
    if (resultTypes.contains(GlobalSearchResultType(i)))
      types << QStringLiteral("GlobalSearchResultType.") + kTypeNames[i];
  }
  return QStringLiteral("GlobalSearchQueryState(resultTypes: {") +
         types.join(QStringLiteral(", ")) + QStringLiteral("}, search: ") + search + u')';
}

GlobalSearchQueryState GlobalSearchQuery::build(platform::Ref&) {
  return {};
}

void GlobalSearchQuery::updateQuery(std::optional<QSet<GlobalSearchResultType>> resultTypes,
                                    std::optional<QString> search) {
  // Starts from a copy of the current state and sets it once, so watchers do not see one field
  // changed without the other. A type set left out keeps the old choice, while an empty set passed
  // in chooses every type.
  GlobalSearchQueryState next = state();
  if (resultTypes) next.resultTypes = std::move(*resultTypes);
  if (search) next.search = std::move(*search);
  setState(std::move(next));
}

// One shared instance, made on the first call, so the reference stays valid after the call.
const GlobalSearchResults& GlobalSearchResults::empty() {
  static const GlobalSearchResults none;
  return none;
}

bool GlobalSearchResults::isEmpty() const {
  return albums.isEmpty() && artists.isEmpty() && composers.isEmpty() && labels.isEmpty() &&
         tracks.isEmpty();
}

QString GlobalSearchResults::toString() const {
  return QStringLiteral("GlobalSearchResults(albums: ") + listText(albums) +
         QStringLiteral(", artists: ") + listText(artists) + QStringLiteral(", composers: ") +
         listText(composers) + QStringLiteral(", labels: ") + listText(labels) +
         QStringLiteral(", tracks: ") + listText(tracks) + u')';
}

int globalSearchLimit(int searchedTypes) {
  // Counts below one are taken as one, which avoids a division by zero. Five types get 44 / 5 = 8
  // results each, three get 42 / 3 = 14, and one gets all 40; rounding up means the sum may pass
  // 40, as 3 × 14 = 42 does.
  const int n = std::max(1, searchedTypes);
  return (40 + n - 1) / n;
}

// --- GlobalSearchIndex -------------------------------------------------------------------------

QString GlobalSearchIndex::fold(const QString& text) {
  // Lower case comes first, then the accents. The constructor relies on this order when it takes
  // texts that are lowered already and only removes their accents.
  return removeDiacritics(text.toLower());
}

GlobalSearchIndex::GlobalSearchIndex(AlbumMap albums, TrackMap tracks,
                                     const AggregateCounts& artists,
                                     const AggregateCounts& composers,
                                     const AggregateCounts& labels)
    : albums_(std::move(albums)),
      tracks_(std::move(tracks)),
      artists_(namesOf(artists)),
      composers_(namesOf(composers)),
      labels_(namesOf(labels)) {
  // Read from the members, since the parameters have been moved from. Each album gets exactly one
  // entry, in iteration order, because match() returns the entry's index and resultsOf() uses it
  // as a place in the map; skipping an album here would shift every later result.
  albumTexts_.reserve(size_t(albums_.size()));
  for (const Album& album : albums_) {
    std::vector<QString> texts;
    texts.reserve(
        size_t(1 + album.allArtists.size() + album.composers.size() + album.performers.size()));
    texts.push_back(fold(album.key.album));
    // These sets supply their lowered forms, so only the second half of fold() is left to do.
    for (const CaseInsensitiveSet* set : {&album.allArtists, &album.composers, &album.performers}) {
      for (const QString& lowered : set->lowered()) texts.push_back(removeDiacritics(lowered));
    }
    albumTexts_.push_back(std::move(texts));
  }
  trackTitles_.reserve(size_t(tracks_.size()));
  for (const Track& t : tracks_) trackTitles_.push_back(fold(t.title));
}

GlobalSearchIndex::Names GlobalSearchIndex::namesOf(const AggregateCounts& counts) {
  Names names;
  names.values.reserve(counts.size());
  names.folded.reserve(size_t(counts.size()));
  for (const AggregateCount& c : counts) {
    // The entry of the albums without a value is not a name.
    if (!c.value) continue;
    // Both lists grow together: folded[i] must stay the folded form of values[i], as matchingNames
    // searches the one and returns the other.
    names.values << *c.value;
    names.folded.push_back(fold(*c.value));
  }
  return names;
}

QStringList GlobalSearchIndex::matchingNames(const Names& names, const QString& term, int limit) {
  QStringList out;
  // Stops as soon as the limit is reached, so the names returned are the first that match in list
  // order, not the closest ones.
  for (size_t i = 0; i < names.folded.size() && out.size() < limit; ++i) {
    if (names.folded[i].contains(term)) out << names.values[qsizetype(i)];
  }
  return out;
}

auto GlobalSearchIndex::match(const GlobalSearchQueryState& query) const -> Matches {
  Matches found;
  // Without this an empty term would match everything, since every string contains the empty one.
  if (isBlank(query.search)) return found;
  auto chosen = [&query](GlobalSearchResultType type) {
    return query.resultTypes.isEmpty() || query.resultTypes.contains(type);
  };
  int searched = 0;
  // An empty choice counts as all five types and gives a limit of 8; tracks alone gives 40.
  for (int i = 0; i < kGlobalSearchResultTypeCount; ++i)
    searched += chosen(GlobalSearchResultType(i)) ? 1 : 0;
  const qsizetype limit = globalSearchLimit(searched);
  // Not trimmed: a leading space matches only texts that hold it.
  const QString term = fold(query.search);

  if (chosen(GlobalSearchResultType::albums)) {
    for (size_t i = 0; i < albumTexts_.size() && qsizetype(found.albums.size()) < limit; ++i) {
      const auto& texts = albumTexts_[i];
      // Each text is tested on its own, so a term cannot match across the end of a title and the
      // start of an artist. An album with several matching texts is still listed once.
      if (std::any_of(texts.begin(), texts.end(),
                      [&term](const QString& t) { return t.contains(term); }))
        found.albums.push_back(qsizetype(i));
    }
  }
  if (chosen(GlobalSearchResultType::artists))
    found.artists = matchingNames(artists_, term, int(limit));
  if (chosen(GlobalSearchResultType::composers))
    found.composers = matchingNames(composers_, term, int(limit));
  if (chosen(GlobalSearchResultType::labels))
    found.labels = matchingNames(labels_, term, int(limit));
  if (chosen(GlobalSearchResultType::tracks)) {
    for (size_t i = 0; i < trackTitles_.size() && qsizetype(found.tracks.size()) < limit; ++i) {
      if (trackTitles_[i].contains(term)) found.tracks.push_back(qsizetype(i));
    }
  }
  return found;
}

GlobalSearchResults GlobalSearchIndex::resultsOf(const Matches& matches, const AlbumMap& albums,
                                                 const TrackMap& tracks) const {
  // The same load iterates in the same order, so a place found in the index's maps holds the
  // same album or track there.
  const AlbumMap& albumValues = albums.block() == albums_.block() ? albums : albums_;
  // The two maps are tested separately: one may supply current values while the other falls back
  // to the index's own. Using a place from this index in a map of another load could give the
  // wrong track or run past its end.
  const TrackMap& trackValues = tracks.block() == tracks_.block() ? tracks : tracks_;
  GlobalSearchResults results;
  results.albums.reserve(qsizetype(matches.albums.size()));
  for (qsizetype i : matches.albums) results.albums << albumValues.at(i);
  results.artists = matches.artists;
  results.composers = matches.composers;
  results.labels = matches.labels;
  results.tracks.reserve(qsizetype(matches.tracks.size()));
  for (qsizetype i : matches.tracks) results.tracks << trackValues.at(i);
  return results;
}

GlobalSearchResults GlobalSearchIndex::search(const GlobalSearchQueryState& query) const {
  return resultsOf(match(query), albums_, tracks_);
}

QCoro::Task<std::shared_ptr<const GlobalSearchIndex>> buildGlobalSearchIndex(platform::Ref& ref) {
  // Made again only when a text it searches or shows changes: not for a play or a rating,
  // whose values the results do not show.
  auto albumsTask = selectData(ref, albumsProvider, [](const AlbumMap& albums) {
    return SameShownValues<AlbumMap, SameAlbumTexts>{albums, {}};
  });
  const auto albums = co_await std::move(albumsTask);
  auto tracksTask = selectData(ref, tracksProvider, [](const TracksState& s) {
    return SameShownValues<TrackMap, SameTrackTexts>{s.tracksById, {}};
  });
  const auto tracks = co_await std::move(tracksTask);
  auto artistsTask = ref.watchFuture(aggregatesProvider(AggregateExtractor::allArtists));
  const AggregateCounts artists = co_await std::move(artistsTask);
  auto composersTask = ref.watchFuture(aggregatesProvider(AggregateExtractor::composers));
  const AggregateCounts composers = co_await std::move(composersTask);
  auto labelsTask = ref.watchFuture(aggregatesProvider(AggregateExtractor::labels));
  const AggregateCounts labels = co_await std::move(labelsTask);
  co_return makeFreedElsewhere<GlobalSearchIndex>(albums.map, tracks.map, artists, composers,
                                                  labels);
}

// --- GlobalSearch ------------------------------------------------------------------------------

QCoro::Task<GlobalSearchResults> GlobalSearch::build(platform::Ref& ref) {
  const GlobalSearchQueryState query = ref.watch(globalSearchQueryProvider);
  // The index is watched even for a blank query, so that it is ready by the first keystroke
  // and follows every reload of the catalogue.
  if (isBlank(query.search)) {
    ref.watch(globalSearchIndexProvider);
    // Also lets go of the index that the kept matches hold.
    found_.reset();
    co_return GlobalSearchResults::empty();
  }
  auto indexTask = ref.watchFuture(globalSearchIndexProvider);
  const std::shared_ptr<const GlobalSearchIndex> index = co_await std::move(indexTask);
  // Watched for its values only: what matches changes with the index.
  auto catalogueTask = ref.watchFuture(tracksProvider);
  const TracksState catalogue = co_await std::move(catalogueTask);
  // Indexes are told apart by pointer. The kept one is held by found_, so a new index cannot turn
  // up at the same address and pass for it. When only the catalogue has changed, the old places
  // are reused and just the values below are looked up again.
  if (!found_ || found_->index != index || !(found_->query == query))
    found_ = Found{index, query, index->match(query)};
  co_return index->resultsOf(found_->matches, catalogue.albums, catalogue.tracksById);
}

}  // namespace sorvella
