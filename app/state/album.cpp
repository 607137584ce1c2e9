/*
 * Gathers an album's metadata from its tracks and gives albums their search, comparison, hash and
 * text forms. fromTracks sorts and copies loose tracks and hands them to fromOrdered, which relies
 * on the order it is given. The set-valued metadata comes from TaggedProperties, the title and
 * dates from the first track, and the play count, rating and year from a walk over all tracks. The
 * artist sort key is derived from allArtists, so it has to be computed after that set is filled.
 */
#include "state/album.h"

#include <QLocale>
#include <QSet>
#include <stdexcept>

#include "core/sort_key.h"
#include "db/track_io.h"

namespace sorvella {

namespace {

template <typename T>
QString optionalText(const std::optional<T>& v) {
  if (!v) return QStringLiteral("null");
  if constexpr (std::is_same_v<T, QDateTime>) {
    return v->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  } else {
    return QString::number(*v);
  }
}

QString dateText(const QDateTime& d) {
  return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Picks the track whose key is greatest, walking in album order; a later track replaces the
// pick only when its key is strictly greater, so the first of equal keys wins.
template <typename Key>
const Track* greatestBy(const AlbumTracks& tracks, Key key) {
  // Stays null for an empty album. The callers dereference the result at once, so they must have
  // ruled that out.
  const Track* pick = nullptr;
  for (const Track& t : tracks) {
    if (!pick || key(*pick) < key(t)) pick = &t;
  }
  return pick;
}

// A missing time counts as the earliest time there is.
bool earlier(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  // Testing `b` first makes two missing times compare as not earlier either way, which a strict
  // ordering needs.
  if (!b) return false;
  if (!a) return true;
  return *a < *b;
}

// Gives an optional time the `<` that greatestBy applies to its keys.
struct TimeKey {
  std::optional<QDateTime> value;
  bool operator<(const TimeKey& o) const { return earlier(value, o.value); }
};

QString doubleText(double v) {
  QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
  // A whole number gets ".0" so that it still reads as a double: 4 becomes "4.0", while 3.5 stays.
  // The test for 'n' leaves "nan" and "inf" alone, and the one for 'e' leaves exponents alone.
  if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'n')) s += QStringLiteral(".0");
  return s;
}

}  // namespace

AlbumTracks AlbumTracks::of(std::vector<Track> tracks) {
  auto storage = std::make_shared<const std::vector<Track>>(std::move(tracks));
  const qsizetype n = qsizetype(storage->size());
  if (n == 0) return {};
  // This shared_ptr points at the first track but shares ownership of the whole vector, so the
  // block lives as long as an AlbumTracks refers to it.
  return AlbumTracks(std::shared_ptr<const Track>(storage, storage->data()), n);
}

bool AlbumTracks::operator==(const AlbumTracks& o) const {
  // Also keeps std::equal within bounds, as it is given no end for the second range.
  if (count_ != o.count_) return false;
  // The same block read at the same positions holds the same tracks, so comparing them one by one
  // can be skipped.
  if (base_ == o.base_ && positions_ == o.positions_) return true;
  return std::equal(begin(), end(), o.begin());
}

QString AlbumTracks::toString() const {
  QStringList parts;
  for (const Track& t : *this) parts << t.toString();
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

Album Album::fromTracks(std::span<const Track> tracks, bool groupByAlbumArtist,
                        const QString& splitCharacters) {
  if (tracks.empty()) throw std::invalid_argument("An album needs at least one track");
  // Sorting pointers means that each track is copied just once, straight into its final place.
  std::vector<const Track*> ordered;
  ordered.reserve(tracks.size());
  for (const Track& t : tracks) ordered.push_back(&t);
  sortInAlbumOrder(ordered);
  std::vector<Track> copies;
  copies.reserve(ordered.size());
  for (const Track* t : ordered) copies.push_back(*t);
  TagTextCache cache{TagSplitter(splitCharacters)};
  // Taken in a statement of its own because the next one moves `copies` away. The first track in
  // album order decides the key.
  AlbumKey key = TrackIO::toAlbumKey(copies.front(), groupByAlbumArtist);
  return fromOrdered(std::move(key), AlbumTracks::of(std::move(copies)), cache);
}

Album Album::fromOrdered(AlbumKey key, AlbumTracks ordered, TagTextCache& cache) {
  // The code below depends on this: front(), the division by the size and the dereferenced picks
  // all need at least one track.
  if (ordered.isEmpty()) throw std::invalid_argument("An album needs at least one track");
  std::vector<const Track*> pointers;
  pointers.reserve(size_t(ordered.size()));
  for (const Track& t : ordered) pointers.push_back(&t);
  TaggedProperties p = TaggedProperties::fromOrdered(pointers, cache);

  Album a;
  a.key = std::move(key);
  a.albumArtists = std::move(p.albumArtists);
  a.allArtists = std::move(p.allArtists);
  a.artists = std::move(p.artists);
  a.composers = std::move(p.composers);
  a.genres = std::move(p.genres);
  a.labels = std::move(p.labels);
  a.performers = std::move(p.performers);
  a.works = std::move(p.works);
  a.years = std::move(p.years);

  const Track& first = ordered.front();
  a.title = first.album;
  a.createdAt = first.createdAt;
  a.lastModified = first.lastModified;

  qint64 playCount = 0;
  double ratingSum = 0;
  for (const Track& t : ordered) {
    playCount += t.playCount;
    // An unrated track counts as 0 and still takes part in the mean: ratings 5, none and 4 give 9
    // / 3 = 3.
    ratingSum += double(t.rating.value_or(0));
  }
  a.playCount = playCount;
  const double mean = ratingSum / double(ordered.size());
  // With no rated track the mean is 0 and the album's rating stays absent rather than becoming 0.
  if (mean > 0) a.rating = mean;

  // The result is absent only when no track has a time, since a present time beats a missing one.
  a.lastPlayed =
      greatestBy(ordered, [](const Track& t) { return TimeKey{t.lastPlayed}; })->lastPlayed;
  a.favoriteAt =
      greatestBy(ordered, [](const Track& t) { return TimeKey{t.favoriteAt}; })->favoriteAt;
  // A missing year counts as 0, so tracks with none, 1999 and 2004 give 2004.
  a.year = greatestBy(ordered, [](const Track& t) { return t.year.value_or(0); })->year;

  // Moved last, because the lines above still read `ordered` and `first` refers into its storage.
  a.tracks = std::move(ordered);
  a.computeArtistSortKey();
  return a;
}

// Placeholders made at different moments compare unequal, because operator== includes both dates.
Album Album::nullAlbum() {
  Album a;
  a.createdAt = QDateTime::currentDateTime();
  a.lastModified = QDateTime::currentDateTime();
  a.computeArtistSortKey();
  return a;
}

void Album::computeArtistSortKey() {
  artistSortKey_ =
      accentInsensitiveSortValue(allArtists.isEmpty() ? QString() : allArtists.first());
}

bool Album::matchesTerm(const QString& term) const {
  const QString t = term.toLower();
  if (key.album.toLower().contains(t)) return true;
  for (const CaseInsensitiveSet* set : {&allArtists, &composers, &performers}) {
    // The sets hand out their values already lowered, so only the term and the key's album text
    // are lowered here.
    for (const QString& lowered : set->lowered()) {
      if (lowered.contains(t)) return true;
    }
  }
  return false;
}

bool Album::isMultiArtist() const {
  if (tracks.isEmpty()) return false;
  // One track that differs from the first is enough to prove two distinct texts, so the rest need
  // no comparing with each other.
  const QString& first = tracks.front().artist;
  for (const Track& t : tracks) {
    if (t.artist != first) return true;
  }
  return false;
}

QList<qint64> Album::trackIds() const {
  QList<qint64> ids;
  ids.reserve(tracks.size());
  for (const Track& t : tracks) ids << t.id;
  return ids;
}

// The single values come first and the tracks last, so a difference in the former spares the walk
// over the tracks. The artist sort key is left out because it follows from allArtists.
bool Album::operator==(const Album& o) const {
  return key == o.key && playCount == o.playCount && title == o.title && year == o.year &&
         rating == o.rating && lastPlayed == o.lastPlayed && favoriteAt == o.favoriteAt &&
         createdAt == o.createdAt && lastModified == o.lastModified &&
         albumArtists == o.albumArtists && allArtists == o.allArtists && artists == o.artists &&
         composers == o.composers && genres == o.genres && labels == o.labels &&
         performers == o.performers && works == o.works && years == o.years && tracks == o.tracks;
}

// Uses a part of what operator== compares, so equal albums hash alike. The tracks add only their
// number, and a missing year hashes like year 0.
size_t Album::hash(size_t seed) const {
  return qHashMulti(seed, key.album, key.artist, title, playCount, tracks.size(), year.value_or(0),
                    allArtists);
}

QString Album::toString() const {
  QStringList f;
  f << QStringLiteral("key: ") + key.toString()
    << QStringLiteral("albumArtists: ") + albumArtists.toString()
    << QStringLiteral("allArtists: ") + allArtists.toString()
    << QStringLiteral("artists: ") + artists.toString()
    << QStringLiteral("createdAt: ") + dateText(createdAt)
    << QStringLiteral("composers: ") + composers.toString()
    << QStringLiteral("genres: ") + genres.toString()
    << QStringLiteral("labels: ") + labels.toString()
    << QStringLiteral("lastModified: ") + dateText(lastModified)
    << QStringLiteral("performers: ") + performers.toString()
    << QStringLiteral("playCount: ") + QString::number(playCount)
    << QStringLiteral("title: ") + title << QStringLiteral("tracks: ") + tracks.toString()
    << QStringLiteral("works: ") + works.toString() << QStringLiteral("years: ") + years.toString()
    << QStringLiteral("lastPlayed: ") + optionalText(lastPlayed)
    << QStringLiteral("favoriteAt: ") + optionalText(favoriteAt)
    << QStringLiteral("rating: ") + (rating ? doubleText(*rating) : QStringLiteral("null"))
    << QStringLiteral("year: ") + optionalText(year);
  return QStringLiteral("Album(") + f.join(QStringLiteral(", ")) + u')';
}

}  // namespace sorvella
