// The rules of the album page that need no view: its rows with their disc and work headings,
// the checkbox selection with Shift ranges, the texts of a track row, the album's figures and
// tag links, and the related albums.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <variant>

#include "db/tables/tracks_table.h"
#include "state/aggregate_extractor.h"
#include "state/album.h"
#include "state/tracks_state.h"

namespace sorvella {

struct AlbumViewListTrackEntry {
  Track track;
  bool operator==(const AlbumViewListTrackEntry&) const = default;
};
struct AlbumViewListDiskEntry {
  qint64 discNumber = 0;
  bool operator==(const AlbumViewListDiskEntry&) const = default;
};
struct AlbumViewListWorkEntry {
  std::optional<QString> composer;
  QString work;
  bool operator==(const AlbumViewListWorkEntry&) const = default;
};

struct AlbumViewListEntry {
  std::variant<AlbumViewListTrackEntry, AlbumViewListDiskEntry, AlbumViewListWorkEntry> value;

  // The rows for an album's tracks (in album order): a work row opens every run of tracks of
  // one work; on albums of several discs a disc row opens every disc's run of tracks without
  // a work.
  static QList<AlbumViewListEntry> build(std::span<const Track> tracks);

  const AlbumViewListTrackEntry* trackEntry() const {
    return std::get_if<AlbumViewListTrackEntry>(&value);
  }
  bool operator==(const AlbumViewListEntry&) const = default;
};

// Whether a track has a work worth a heading (present and not empty).
bool hasWork(const Track& track);

// The page's checkbox selection: the selected ids and the position (in the album's tracks) of
// the track last picked by a plain click or a Shift range.
struct AlbumViewSelection {
  QSet<qint64> ids;
  std::optional<qsizetype> anchorIndex;
  bool operator==(const AlbumViewSelection&) const = default;
};

// A click on the checkbox of track `trackId`: without Shift (or without an anchor) it flips
// that track and moves or forgets the anchor; with Shift it adds the whole range from the
// anchor, never deselecting. An id the album does not hold changes nothing.
AlbumViewSelection toggledTrackSelection(const AlbumViewSelection& selection,
                                         std::span<const Track> tracks, qint64 trackId, bool shift);
// The selected tracks in album order, or every track when none is selected.
std::vector<Track> tracksForAction(std::span<const Track> tracks, const QSet<qint64>& selected);

// The row's title: the title (the stored path when blank) without a leading copy of its work.
QString trimmedTrackTitle(const Track& track);
// The row's subtitle: the composer on albums of several composers, else the artist on albums
// of several artists; none otherwise.
std::optional<QString> trackSubtitle(const Track& track, bool isMultiArtist, bool isMultiComposer);
// The album's tracks of a work (composer not compared), in album order.
std::vector<Track> workTracks(std::span<const Track> tracks, const QString& work);
// The summed durations as `formatHMS` shows them, an absent duration counting as 0.
QString totalDurationText(std::span<const Track> tracks);

// One figure of the album: a caption and its value.
struct AlbumFigure {
  QString caption;
  QString value;
  bool operator==(const AlbumFigure&) const = default;
};
// "duration", "bitrate", "plays", "format", "size", each where it has something to say.
QList<AlbumFigure> albumFigures(std::span<const Track> tracks);

// One tag block of the footer (or header): its kind, its caption and the values, sorted by
// code unit.
struct AlbumTagBlock {
  AggregateExtractor extractor;
  QString caption;
  QStringList values;
  bool operator==(const AlbumTagBlock&) const = default;
};
// The values of a kind, sorted as text (by code unit, letter case counting).
QStringList sortedTagValues(const Album& album, AggregateExtractor extractor);
// The footer's blocks: composers, performers, genres, labels, years, each the album has.
QList<AlbumTagBlock> albumFooterBlocks(const Album& album);

// The other albums sharing an artist with `album` (as `allArtists` compares them), latest
// year first, no year counting as 0; albums of one year keep the catalogue's order.
QList<Album> relatedAlbums(const AlbumMap& albums, const Album& album);

}  // namespace sorvella
