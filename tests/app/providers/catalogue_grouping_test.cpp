// The albums a load makes of its rows against those of one plain pass over the same rows: keys
// in order of first occurrence, each album made of its key's rows as Album::fromTracks makes it.
#include <gtest/gtest.h>

#include <QHash>
#include <functional>
#include <vector>

#include "db/track_io.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"

using namespace sorvella;

namespace {

// Texts of the rows: either one string per distinct text, shared by every row that holds it
// (as a load hands them out), or a string of its own in every row.
class Texts {
 public:
  explicit Texts(bool shared) : shared_(shared) {}
  QString operator()(const QString& text) {
    if (!shared_) return QString(text.constData(), text.size());
    auto it = made_.constFind(text);
    if (it == made_.constEnd()) it = made_.insert(text, text);
    return *it;
  }

 private:
  bool shared_;
  QHash<QString, QString> made_;
};

struct Shape {
  const char* name;
  // Fills row i (of n) with the texts it takes from `texts`.
  std::function<void(int i, int n, Track& t, Texts& texts)> fill;
};

const QString kSplit = kDefaultSplitCharacters;

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"albums one after another, numbered out of order and with ties",
       [](int i, int, Track& t, Texts& x) {
         t.album = x(QStringLiteral("Album %1").arg(i / 11));
         t.artist = x(QStringLiteral("Artist %1").arg(i / 40));
         t.discNumber = i % 5 == 0 ? std::optional<qint64>() : std::optional<qint64>(i % 3);
         t.trackNumber = i % 7 == 0 ? std::optional<qint64>() : std::optional<qint64>(11 - i % 11);
       }},
      {"same-named albums by different artists, some with an album artist",
       [](int i, int, Track& t, Texts& x) {
         t.album = x(i % 4 ? QStringLiteral("Greatest Hits") : QStringLiteral("greatest HITS"));
         t.artist = x(QStringLiteral("Band %1").arg(i % 29));
         if (i % 3 == 0) t.albumArtist = x(QStringLiteral("Band %1").arg(i % 5));
         t.trackNumber = i % 13;
       }},
      {"compilations beside albums of the same title, rows of each in between others",
       [](int i, int, Track& t, Texts& x) {
         const bool compilation = i % 6 == 0;
         t.album = x(compilation ? QStringLiteral("Hits %1").arg(i % 17)
                                 : QStringLiteral("Hits %1").arg(i / 9 % 17));
         t.artist = x(QStringLiteral("Singer %1").arg(compilation ? i % 101 : i / 9 % 31));
         if (compilation) {
           t.flagCompilation = 1;
           t.albumArtist = x(QStringLiteral("Various Artists"));
         } else if (i % 4 == 1) {
           t.flagCompilation = 0;
         }
         t.trackNumber = i % 9;
       }},
      {"empty texts: titles, artists and album artists, present or absent",
       [](int i, int, Track& t, Texts& x) {
         t.album = x(i % 5 == 0 ? QString() : QStringLiteral("Album %1").arg(i % 23));
         t.artist = x(i % 3 == 0 ? QString() : QStringLiteral("Artist %1").arg(i % 7));
         if (i % 4 == 0) t.albumArtist = x(QString());
         if (i % 4 == 1) t.albumArtist = x(QStringLiteral("Artist %1").arg(i % 7));
         t.trackNumber = i % 4;
       }},
      {"texts beyond ASCII, alike but for case or composition",
       [](int i, int, Track& t, Texts& x) {
         static const QStringList albums = {
             QStringLiteral("Ärger"),   QStringLiteral("ärger"),
             QStringLiteral("ÄRGER"),   QStringLiteral("A\u0308rger"),
             QStringLiteral("Σίγμα"),   QStringLiteral("ΣΊΓΜΑ"),
             QStringLiteral("東京"),    QStringLiteral("Straße"),
             QStringLiteral("STRASSE"), QStringLiteral("\U0001F3B5 Notes")};
         static const QStringList artists = {
             QStringLiteral("Björk"), QStringLiteral("BJÖRK"), QStringLiteral("Bjo\u0308rk"),
             QStringLiteral("Сергей; Анна"), QStringLiteral("Zoë / Zoé")};
         t.album = x(albums[i % albums.size()]);
         t.artist = x(artists[i / 3 % artists.size()]);
         if (i % 5 == 0) t.albumArtist = x(artists[i / 5 % artists.size()]);
         t.genre = x(i % 2 ? QStringLiteral("Rock; Pop") : QStringLiteral("rock"));
         t.trackNumber = i % 6;
       }},
      {"albums scattered over the rows: a row in ten moved elsewhere",
       [](int i, int n, Track& t, Texts& x) {
         const int album = i % 10 == 3 ? (i * 7919) % (n / 8 + 1) : i / 8;
         t.album = x(QStringLiteral("Record %1").arg(album));
         t.artist = x(QStringLiteral("Player %1").arg(album % 211));
         if (album % 3 == 0) t.albumArtist = x(QStringLiteral("Leader %1").arg(album % 97));
         if (album % 7 == 0) t.artist = x(QStringLiteral("Guest %1").arg(i % 5));
         t.composer = x(QStringLiteral("Composer %1, Composer %2").arg(album % 3).arg(i % 4));
         t.work = x(album % 11 ? QString() : QStringLiteral("Work %1").arg(album));
         t.discNumber = album % 5 == 0 ? std::optional<qint64>(i % 2 + 1) : std::nullopt;
         t.trackNumber = 8 - i % 8;
         t.year = 1990 + album % 30;
         t.playCount = i % 4;
         if (i % 9 == 0) t.rating = 51 * (i % 5 + 1);
       }},
  };
  return all;
}

std::vector<Track> rowsOf(const Shape& shape, int n, bool shared) {
  Texts texts(shared);
  std::vector<Track> rows(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Track& t = rows[size_t(i)];
    t.id = i + 1;
    t.title = QStringLiteral("Song %1").arg(i);
    t.path = QStringLiteral("/music/%1.flac").arg(i);
    t.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i / 50, Qt::UTC);
    t.lastModified = QDateTime::fromSecsSinceEpoch(1'600'000'000 + i, Qt::UTC);
    shape.fill(i, n, t, texts);
  }
  return rows;
}

// One plain pass: each key's rows in row order, keys as they first occur, each album made by
// Album::fromTracks.
std::vector<Album> albumsOfOnePass(const std::vector<Track>& rows, bool groupByAlbumArtist,
                                   const QString& split) {
  std::vector<AlbumKey> keys;
  QHash<AlbumKey, std::vector<Track>> rowsOfKey;
  for (const Track& t : rows) {
    const AlbumKey key = TrackIO::toAlbumKey(t, groupByAlbumArtist);
    auto it = rowsOfKey.find(key);
    if (it == rowsOfKey.end()) {
      keys.push_back(key);
      it = rowsOfKey.insert(key, {});
    }
    it->push_back(t);
  }
  std::vector<Album> albums;
  albums.reserve(keys.size());
  for (const AlbumKey& key : keys)
    albums.push_back(Album::fromTracks(rowsOfKey.value(key), groupByAlbumArtist, split));
  return albums;
}

QList<qint64> idsOf(const Album& a) {
  QList<qint64> ids;
  for (const Track& t : a.tracks) ids << t.id;
  return ids;
}

}  // namespace

// Small catalogues are grouped on one thread, large ones (over 50,000 rows) in runs of rows on
// several: both give the albums of one pass, for every shape of rows, either grouping and with
// or without splitting, whether the rows share their texts or not.
TEST(CatalogueGrouping, AlbumsAreThoseOfOnePassOverTheRows) {
  for (const Shape& shape : shapes()) {
    for (const int n : {1, 2000, 52000}) {
      for (const bool shared : {true, false}) {
        for (const bool byAlbumArtist : {true, false}) {
          // Runs of rows: each grouping once, with each kind of texts.
          if (n > 50000 && byAlbumArtist != shared) continue;
          const QString split = shared ? kSplit : QString();
          SCOPED_TRACE(testing::Message() << shape.name << ", " << n << " rows, "
                                          << (shared ? "shared texts" : "texts of their own")
                                          << (byAlbumArtist ? ", by album artist" : ""));
          const std::vector<Track> rows = rowsOf(shape, n, shared);
          const std::vector<Album> expected = albumsOfOnePass(rows, byAlbumArtist, split);
          const TracksState state = catalogue::buildCatalogue(rows, byAlbumArtist, split);

          ASSERT_EQ(state.albums.size(), qsizetype(expected.size()));
          for (size_t a = 0; a < expected.size(); ++a) {
            const Album& album = state.albums.at(qsizetype(a));
            ASSERT_EQ(album.key, expected[a].key) << "album " << a;
            ASSERT_EQ(idsOf(album), idsOf(expected[a])) << "album " << a;
            ASSERT_TRUE(album == expected[a]) << "album " << a;
            // Found by its key, as the very album of the map's order.
            ASSERT_EQ(state.albums.find(expected[a].key), &album) << "album " << a;
          }
          EXPECT_EQ(state.albums.find(AlbumKey{QStringLiteral("no such album"), QString()}),
                    nullptr);
          ASSERT_EQ(state.tracksById.size(), qsizetype(rows.size()));
          for (size_t i = 0; i < rows.size(); i += 97) {
            ASSERT_EQ(state.tracksById.at(qsizetype(i)).id, rows[i].id);
            ASSERT_EQ(state.tracksById.find(rows[i].id), &state.tracksById.at(qsizetype(i)));
          }
        }
      }
    }
  }
}
