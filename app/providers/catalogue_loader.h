// Loading the catalogue: the `tracks` table read in one query, grouped into albums in one pass.
//
// Reading runs on the database worker; grouping runs on another worker over the rows it is
// given, which nothing else touches. Both are plain functions so they can be measured alone.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "db/tables/tracks_table.h"
#include "platform/persistence/connection.h"
#include "state/tracks_state.h"

namespace sorvella::catalogue {

// The rows of `tracks` in the order the query gave them. Texts that repeat across rows
// (album, artists, genre, format …) share one string, which keeps the catalogue compact.
std::vector<Track> readTrackRows(platform::Connection& c);

// The catalogue of those rows: each row under its id; the rows grouped by album key (keys in
// order of first occurrence, rows within a key in row order) and each group made an album.
TracksState buildCatalogue(std::vector<Track> rows, bool groupByAlbumArtist,
                           const QString& splitCharacters);

}  // namespace sorvella::catalogue
