// Changed rows put into a loaded catalogue without reading the whole table again.
//
// A tag edit changes a few columns of some rows. Loading 100,000 rows again for that takes
// seconds; putting the changed rows in place and making again only the albums they leave or
// join takes milliseconds, and gives the catalogue a load of the same rows would give.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "state/tracks_state.h"

namespace sorvella::catalogue {

// `base` with `changed` (rows as stored now) in place of the tracks with their ids: each album
// that a changed row leaves or joins is made again from its tracks, an album left without
// tracks goes, and the albums are in the order of their first track among the rows, as a load
// lists them. None when a changed row is not in `base` (a load must add it) or when so many
// rows are replaced that reading the table again is the better deal.
std::optional<TracksState> withChangedRows(const TracksState& base,
                                           const std::vector<Track>& changed,
                                           bool groupByAlbumArtist, const QString& splitCharacters);

}  // namespace sorvella::catalogue
