#include "providers/catalogue_loader.h"

#include <QHash>
#include <unordered_set>

#include "core/tagged_properties.h"

namespace sorvella::catalogue {

namespace {

bool sameText(const QString& a, const QString& b) {
  return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// One string per distinct text. Rows of one album usually follow each other, so each field
// first compares with the previous row's value.
class TextPool {
 public:
  void intern(QString& s) {
    auto [it, added] = pool_.insert(s);
    if (!added) s = *it;
  }

  struct Field {
    QString last;
    void intern(QString& s, TextPool& pool) {
      if (sameText(s, last)) {
        s = last;
        return;
      }
      pool.intern(s);
      last = s;
    }
    void intern(std::optional<QString>& s, TextPool& pool) {
      if (s) intern(*s, pool);
    }
  };

 private:
  std::unordered_set<QString> pool_;
};

struct RowInterner {
  TextPool pool;
  TextPool::Field album, albumArtist, artist, comment, composer, format, genre, label, movement,
      performer, work;

  void intern(Track& t) {
    album.intern(t.album, pool);
    albumArtist.intern(t.albumArtist, pool);
    artist.intern(t.artist, pool);
    comment.intern(t.comment, pool);
    composer.intern(t.composer, pool);
    format.intern(t.format, pool);
    genre.intern(t.genre, pool);
    label.intern(t.label, pool);
    movement.intern(t.movement, pool);
    performer.intern(t.performer, pool);
    work.intern(t.work, pool);
  }
};

// The album key with its lower-cased texts from the cache: the same rule as
// TrackIO::toAlbumKey (the artist part empty for a compilation; with grouping by album artist
// the album artist when present, an empty one included, else the artist).
AlbumKey albumKeyOf(const Track& t, bool groupByAlbumArtist, TagTextCache& cache) {
  const QString* artist = &t.artist;
  static const QString kNone;
  if (t.flagCompilation == 1) {
    artist = &kNone;
  } else if (groupByAlbumArtist && t.albumArtist) {
    artist = &*t.albumArtist;
  }
  return AlbumKey{cache.loweredOf(t.album), artist->isEmpty() ? QString() : cache.loweredOf(*artist)};
}

}  // namespace

std::vector<Track> readTrackRows(platform::Connection& c) {
  std::vector<Track> rows;
  db::Tracks::Reader reader;
  RowInterner interner;
  c.query(QStringLiteral("SELECT * FROM \"tracks\""), {}, [&](const platform::Statement& s) {
    Track t = reader.read(s);
    interner.intern(t);
    rows.push_back(std::move(t));
  });
  return rows;
}

TracksState buildCatalogue(std::vector<Track> rows, bool groupByAlbumArtist, const QString& splitCharacters) {
  TagTextCache cache{TagSplitter(splitCharacters)};

  // Group row indices by key, keys in order of first occurrence.
  std::vector<AlbumKey> keys;
  std::vector<std::vector<qint32>> groups;
  QHash<AlbumKey, qint32> groupOf;
  groupOf.reserve(qsizetype(rows.size() / 8 + 16));
  const Track* previous = nullptr;
  qint32 previousGroup = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Track& t = rows[i];
    // Rows of one album mostly follow each other: the same texts give the same key.
    if (previous && sameText(t.album, previous->album) && sameText(t.artist, previous->artist) &&
        t.albumArtist.has_value() == previous->albumArtist.has_value() &&
        (!t.albumArtist || sameText(*t.albumArtist, *previous->albumArtist)) &&
        (t.flagCompilation == 1) == (previous->flagCompilation == 1)) {
      groups[size_t(previousGroup)].push_back(qint32(i));
      previous = &t;
      continue;
    }
    AlbumKey key = albumKeyOf(t, groupByAlbumArtist, cache);
    auto it = groupOf.constFind(key);
    qint32 g;
    if (it == groupOf.constEnd()) {
      g = qint32(groups.size());
      groupOf.insert(key, g);
      keys.push_back(std::move(key));
      groups.emplace_back();
    } else {
      g = *it;
    }
    groups[size_t(g)].push_back(qint32(i));
    previous = &t;
    previousGroup = g;
  }
  groupOf.clear();

  // Lay the tracks out album by album, each album in album order.
  TrackBlock trackBlock;
  trackBlock.values.reserve(rows.size());
  trackBlock.order.assign(rows.size(), 0);
  trackBlock.positionOf.reserve(qsizetype(rows.size()));
  std::vector<qint32> groupStart(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<qint32>& members = groups[g];
    std::stable_sort(members.begin(), members.end(),
                     [&rows](qint32 a, qint32 b) { return inAlbumOrder(rows[size_t(a)], rows[size_t(b)]); });
    groupStart[g] = qint32(trackBlock.values.size());
    for (qint32 row : members) {
      trackBlock.order[size_t(row)] = qint32(trackBlock.values.size());
      trackBlock.values.push_back(std::move(rows[size_t(row)]));
    }
  }
  rows = {};
  // A later row with an id already read replaces nothing: ids are unique in the table.
  for (size_t row = 0; row < trackBlock.order.size(); ++row) {
    const qint32 position = trackBlock.order[row];
    trackBlock.positionOf.insert(trackBlock.values[size_t(position)].id, position);
  }
  std::shared_ptr<const TrackBlock> tracks = share(std::move(trackBlock));

  AlbumBlock albumBlock;
  albumBlock.values.reserve(groups.size());
  albumBlock.positionOf.reserve(qsizetype(groups.size()));
  for (size_t g = 0; g < groups.size(); ++g) {
    AlbumTracks albumTracks(std::shared_ptr<const Track>(tracks, &tracks->values[size_t(groupStart[g])]),
                            qsizetype(groups[g].size()));
    albumBlock.positionOf.insert(keys[g], qint32(g));
    albumBlock.values.push_back(Album::fromOrdered(std::move(keys[g]), std::move(albumTracks), cache));
  }
  return TracksState{AlbumMap(share(std::move(albumBlock))), TrackMap(std::move(tracks))};
}

}  // namespace sorvella::catalogue
