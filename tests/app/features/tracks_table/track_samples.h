// Small catalogues of in-memory tracks for the tracks-table tests.
#pragma once

#include <QList>
#include <QString>

#include "db/tables/tracks_table.h"

namespace sorvella::test {

// Made for designated initializers: a test names only the fields it cares about, and the optional
// ones it leaves out stay unset in the track.
struct TrackSpec {
  qint64 id = 0;
  QString artist;
  std::optional<QString> albumArtist;
  QString album;
  QString title;
  std::optional<qint64> discNumber;
  std::optional<qint64> year;
};

inline Track makeTrack(const TrackSpec& s) {
  Track t;
  t.id = s.id;
  t.artist = s.artist;
  t.albumArtist = s.albumArtist;
  t.album = s.album;
  // An empty title can't be asked for, since it becomes a numbered one: id 7 gives "Track 7".
  t.title = s.title.isEmpty() ? QStringLiteral("Track %1").arg(s.id) : s.title;
  t.discNumber = s.discNumber;
  t.year = s.year;
  t.format = QStringLiteral("flac");
  t.path = QStringLiteral("music/%1.flac").arg(s.id);
  // A higher id is a later time, one second apart, so sorting by date has no ties between
  // different ids.
  t.lastModified = QDateTime::fromSecsSinceEpoch(1700000000 + s.id);
  return t;
}

// `n` plain tracks with ids 1..n.
inline QList<Track> numberedTracks(int n) {
  QList<Track> out;
  for (int i = 1; i <= n; ++i)
    out << makeTrack({.id = i, .artist = QStringLiteral("Artist %1").arg(i)});
  return out;
}

inline QList<qint64> idsOf(const QList<Track>& tracks) {
  QList<qint64> ids;
  for (const auto& t : tracks) ids << t.id;
  return ids;
}

}  // namespace sorvella::test
