// Loading the catalogue: the `tracks` table read in one query, grouped into albums in one pass.
//
// Reading runs on the database worker (a large table on a few threads beside it); grouping runs on
// another worker over the rows it is given, which nothing else touches. Both are plain functions so
// they can be measured alone.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "db/tables/tracks_table.h"
#include "platform/persistence/connection.h"
#include "state/tracks_state.h"

namespace sorvella::catalogue {

// The rows of `tracks` in id order. Texts that repeat across rows (album, artists, genre,
// format …) share one string, which keeps the catalogue compact.
//
// Split into `parts` ranges of ids (0: as many as the rows are worth), read at once on threads
// and connections of their own beside `c`; one part, or a catalogue that only `c` can see,
// reads on `c` alone. Run on the database worker: see the readers in the source for why every
// range sees the same rows.
std::vector<Track> readTrackRows(platform::Connection& c, int parts = 0);
// How many parts a read of that many rows is worth.
int readParts(qint64 rows);

// The catalogue of those rows: each row under its id; the rows grouped by album key (keys in
// order of first occurrence, rows within a key in row order) and each group made an album.
// The two halves of groupIntoAlbums(catalogueTracks(rows), …).
TracksState buildCatalogue(std::vector<Track> rows, bool groupByAlbumArtist,
                           const QString& splitCharacters);

// Each row under its id, in row order: the tracks of the catalogue that groupIntoAlbums makes
// of them, ready before the albums are, for work that needs the tracks only.
TrackMap catalogueTracks(std::vector<Track> rows);
// The catalogue of tracks that catalogueTracks made: those very tracks (its `tracksById` is
// the same map) with their albums.
TracksState groupIntoAlbums(const TrackMap& tracks, bool groupByAlbumArtist,
                            const QString& splitCharacters);

}  // namespace sorvella::catalogue
