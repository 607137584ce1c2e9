// In-memory catalogues of a few albums for the album-list and aggregate tests.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "state/tracks_state.h"

namespace sorvella::test {

struct AlbumSpec {
  QString album;
  QString artist;
  std::optional<qint64> year;
  std::function<void(Track&)> more = {};
};

// One track per entry, ids from 1; entries of the same album and artist share an album.
inline TracksState catalogueOf(const std::vector<AlbumSpec>& specs) {
  std::vector<Track> rows;
  qint64 id = 1;
  for (const AlbumSpec& s : specs) {
    Track t;
    t.id = id++;
    t.album = s.album;
    t.artist = s.artist;
    t.title = QStringLiteral("Track %1").arg(t.id);
    t.year = s.year;
    t.format = QStringLiteral("flac");
    t.path = QStringLiteral("/music/%1.flac").arg(t.id);
    t.createdAt = QDateTime::fromSecsSinceEpoch(1'600'000'000 + t.id);
    t.lastModified = t.createdAt;
    if (s.more) s.more(t);
    rows.push_back(std::move(t));
  }
  return catalogue::buildCatalogue(rows, true, kDefaultSplitCharacters);
}

}  // namespace sorvella::test
