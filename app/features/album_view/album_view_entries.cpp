/*
 * Works out what an album page lists, selects and sums up from a sequence of tracks. The row
 * builder adds work and disc headings between the tracks, while the selection functions rely on
 * the track order, because a selection's anchor is a position in it. The figures and footer blocks
 * condense the album, and the related albums are those sharing an artist. Results are returned as
 * new values, leaving the arguments as they were.
 */
#include "features/album_view/album_view_entries.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/format.h"
#include "core/number_format.h"
#include "providers/aggregates.h"

namespace sorvella {

bool hasWork(const Track& track) {
  return track.work && !track.work->isEmpty();
}

QList<AlbumViewListEntry> AlbumViewListEntry::build(std::span<const Track> tracks) {
  QSet<qint64> discs;
  // An unset disc number counts as 0, so tracks without one beside tracks of disc 1 already make
  // several discs.
  for (const Track& t : tracks) discs.insert(t.discNumber.value_or(0));
  const bool severalDiscs = discs.size() > 1;

  QList<AlbumViewListEntry> rows;
  rows.reserve(qsizetype(tracks.size()) + 4);
  // Before the first track, the work and the disc number before it count as absent.
  std::optional<QString> previousWork;
  std::optional<qint64> previousDisc;
  for (const Track& t : tracks) {
    const std::optional<QString> work = hasWork(t) ? t.work : std::nullopt;
    // Each run of equal works gets one heading; a work that returns after another gets a new one.
    if (work && work != previousWork) {
      rows.append({AlbumViewListWorkEntry{t.composer, *work}});
    } else if (severalDiscs && !work && t.discNumber != previousDisc) {
      // A track with a work gets no disc heading, even on a new disc. Disc 1 without a work, disc
      // 1 with work W, then disc 2 without one gives: disc 1, track, W, track, disc 2, track.
      rows.append({AlbumViewListDiskEntry{t.discNumber.value_or(0)}});
    }
    rows.append({AlbumViewListTrackEntry{t}});
    previousWork = work;
    previousDisc = t.discNumber;
  }
  return rows;
}

AlbumViewSelection toggledTrackSelection(const AlbumViewSelection& selection,
                                         std::span<const Track> tracks, qint64 trackId,
                                         bool shift) {
  const auto it = std::find_if(tracks.begin(), tracks.end(),
                               [trackId](const Track& t) { return t.id == trackId; });
  if (it == tracks.end()) return selection;
  const qsizetype position = qsizetype(it - tracks.begin());
  AlbumViewSelection next = selection;
  if (!shift || !selection.anchorIndex) {
    // remove() tells whether the id was there, so it both tests and deselects. Dropping the anchor
    // makes the next shift click act as a plain toggle.
    if (next.ids.remove(trackId)) {
      next.anchorIndex.reset();
    } else {
      next.ids.insert(trackId);
      next.anchorIndex = position;
    }
    return next;
  }
  const qsizetype from = std::min(*selection.anchorIndex, position);
  const qsizetype to = std::max(*selection.anchorIndex, position);
  // A shift click only adds: anchor 5 and a click at 2 select 2 to 5. The anchor may date from a
  // longer list, hence the check against the size.
  for (qsizetype i = from; i <= to && i < qsizetype(tracks.size()); ++i)
    next.ids.insert(tracks[size_t(i)].id);
  // The next shift click extends from here, not from the first anchor.
  next.anchorIndex = position;
  return next;
}

// An empty selection means all the tracks. The result follows the list's order, and selected ids
// not in the list are ignored.
std::vector<Track> tracksForAction(std::span<const Track> tracks, const QSet<qint64>& selected) {
  std::vector<Track> out;
  for (const Track& t : tracks) {
    if (selected.isEmpty() || selected.contains(t.id)) out.push_back(t);
  }
  return out;
}

QString trimmedTrackTitle(const Track& track) {
  QString text = track.title.trimmed().isEmpty() ? track.path.text() : track.title.text();
  // A title equal to the work is kept, or nothing would be left. With work "Suite", "Suite: I.
  // Air" becomes "I. Air".
  if (track.work && text.startsWith(*track.work) && text != *track.work) {
    static const QRegularExpression leading(QStringLiteral("^[:\\- ]*"));
    text = text.mid(track.work->size()).remove(leading);
  }
  return text;
}

std::optional<QString> trackSubtitle(const Track& track, bool isMultiArtist, bool isMultiComposer) {
  // Composers take precedence: here a track without one gets no subtitle, even if the album also
  // has several artists.
  if (isMultiComposer) {
    if (track.composer && !track.composer->trimmed().isEmpty()) return track.composer;
    return std::nullopt;
  }
  if (isMultiArtist) return track.artist;
  return std::nullopt;
}

std::vector<Track> workTracks(std::span<const Track> tracks, const QString& work) {
  std::vector<Track> out;
  for (const Track& t : tracks) {
    if (t.work == work) out.push_back(t);
  }
  return out;
}

namespace {

double totalSeconds(std::span<const Track> tracks) {
  double sum = 0;
  for (const Track& t : tracks) sum += t.duration.value_or(0);
  return sum;
}

QString hmsOfSeconds(double seconds) {
  // The fraction is cut once, from the total: two tracks of 1.6 seconds give 3, not 2.
  return formatHMS(std::chrono::seconds(qint64(seconds)));
}

}  // namespace

QString totalDurationText(std::span<const Track> tracks) {
  return hmsOfSeconds(totalSeconds(tracks));
}

QList<AlbumFigure> albumFigures(std::span<const Track> tracks) {
  QList<AlbumFigure> out;
  const double seconds = totalSeconds(tracks);
  if (seconds >= 1) out.append({QStringLiteral("duration"), hmsOfSeconds(seconds)});
  qint64 bitrateSum = 0;
  qint64 plays = 0;
  qint64 size = 0;
  QStringList formats;
  for (const Track& t : tracks) {
    bitrateSum += t.bitrate;
    plays += t.playCount;
    size += t.size;
    // Formats are listed in order of first appearance, and letter case counts.
    if (!formats.contains(t.format)) formats << t.format;
  }
  // A plain mean per track, not weighted by length: 320 and 193 give 257. With no tracks, dividing
  // by 1 gives 0, which leaves the figure out.
  const qint64 bitrate =
      std::llround(double(bitrateSum) / double(std::max<qsizetype>(1, qsizetype(tracks.size()))));
  if (bitrate > 0)
    out.append({QStringLiteral("bitrate"), formatCount(bitrate) + QStringLiteral(" kb/s")});
  out.append({QStringLiteral("plays"), QString::number(plays)});
  out.append({QStringLiteral("format"), formats.join(QStringLiteral(", "))});
  out.append({QStringLiteral("size"), toHumanReadableFileSize(size)});
  return out;
}

QStringList sortedTagValues(const Album& album, AggregateExtractor extractor) {
  QStringList values = extractValue(extractor, album);
  // Compares character codes, not a language's order, so "Zed" comes before "abba".
  std::sort(values.begin(), values.end());
  return values;
}

QList<AlbumTagBlock> albumFooterBlocks(const Album& album) {
  QList<AlbumTagBlock> out;
  if (album.tracks.isEmpty()) return out;
  const std::pair<AggregateExtractor, const char*> kinds[] = {
      {AggregateExtractor::composers, "composer"}, {AggregateExtractor::performers, "performer"},
      {AggregateExtractor::genres, "genre"},       {AggregateExtractor::labels, "label"},
      {AggregateExtractor::years, "year"},
  };
  // The blocks keep the order of `kinds`, and a kind without values gets none.
  for (const auto& [kind, caption] : kinds) {
    QStringList values = sortedTagValues(album, kind);
    if (!values.isEmpty()) out.append({kind, QLatin1String(caption), std::move(values)});
  }
  return out;
}

QList<Album> relatedAlbums(const AlbumMap& albums, const Album& album) {
  struct Found {
    qint64 year;
    const Album* album;
  };
  // The entries point into `albums`; albums are copied only after sorting.
  std::vector<Found> found;
  if (!album.allArtists.isEmpty()) {
    for (const Album& other : albums) {
      if (other.key == album.key) continue;
      const QStringList& lowered = other.allArtists.lowered();
      // One shared artist is enough, compared in lower case on both sides.
      if (std::any_of(lowered.begin(), lowered.end(),
                      [&](const QString& a) { return album.allArtists.containsLowered(a); }))
        found.push_back({other.year.value_or(0), &other});
    }
  }
  // Newest first. A missing year counts as 0 and so sorts after real years; equal years keep the
  // order of `albums`.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.year > b.year; });
  QList<Album> out;
  out.reserve(qsizetype(found.size()));
  for (const Found& f : found) out.append(*f.album);
  return out;
}

}  // namespace sorvella
