/*
 * Builds the whole track list in memory from one seeded random generator and, for a catalogue
 * file, turns it into rows that are inserted in a single transaction. Artists, composers and
 * labels are drawn first as pools, so names recur across albums; each album then fixes the values
 * its tracks share, and each track draws the rest. All draws share one stream, so adding, removing
 * or moving a draw changes the values that follow it. Writing a catalogue blocks the caller while
 * Qt events are processed, so it needs a QCoreApplication, and an exception from the insert is
 * rethrown to the caller.
 */
#include "bench/support/synthetic_tracks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <algorithm>
#include <random>

#include "db/db.h"

namespace sorvella::bench {

namespace {

// Every syllable has at least two letters; name() relies on this when it picks a place for an
// accent.
const QStringList kSyllables = {"ka",  "lo",  "mi",  "ra",   "ven", "dor", "sa",
                                "li",  "tho", "mar", "quin", "bel", "zu",  "fen",
                                "gri", "ol",  "an",  "ter",  "wyn", "cas"};
const QStringList kAccented = {QString::fromUtf8("é"), QString::fromUtf8("ö"),
                               QString::fromUtf8("ñ"), QString::fromUtf8("ø"),
                               QString::fromUtf8("á"), QString::fromUtf8("ç")};
const QStringList kWords = {"love",   "night", "river", "city",    "light",  "dream",    "fire",
                            "road",   "heart", "rain",  "morning", "shadow", "golden",   "home",
                            "silent", "wild",  "blue",  "song",    "ocean",  "midnight", "summer",
                            "stone",  "glass", "echo",  "garden",  "winter", "falling"};
const QStringList kGenres = {"Rock",        "Pop",     "Jazz",    "Blues", "Electronic", "Hip-Hop",
                             "Classical",   "Folk",    "Soul",    "Funk",  "Metal",      "Punk",
                             "Reggae",      "Country", "Ambient", "House", "Techno",     "Indie",
                             "Alternative", "R&B",     "Latin",   "World", "Soundtrack", "Gospel"};
// These double as file extensions in the track paths, and syntheticTracks compares against "mp3"
// to choose the bitrate.
const QStringList kFormats = {"flac", "mp3", "m4a"};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Both ends are included, and lo must not exceed hi.
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  // The list must not be empty, since the index range would then be 0 to -1. The result refers
  // into the list and lives as long as it does.
  template <typename T>
  const T& pick(const QList<T>& list) {
    return list[between(0, int(list.size()) - 1)];
  }

  // Needs at least one syllable. The accent goes in at 1 to size - 1, so it is never the first
  // letter or the last: "ka" leaves only position 1 and may become "kéa".
  QString name(int syllables) {
    QString n;
    for (int i = 0; i < syllables; ++i) n += pick(kSyllables);
    if (chance(0.2)) n.insert(between(1, int(n.size()) - 1), pick(kAccented));
    n[0] = n[0].toUpper();
    return n;
  }
  QString person() { return name(between(1, 3)) + ' ' + name(between(2, 4)); }
  // `lo` must be at least 1, because the first character is capitalised without a check for empty
  // text. Words may repeat.
  QString words(int lo, int hi) {
    QStringList w;
    for (int i = between(lo, hi); i > 0; --i) w << pick(kWords);
    QString s = w.join(' ');
    s[0] = s[0].toUpper();
    return s;
  }

 private:
  std::mt19937 rng_;
};

}  // namespace

std::vector<Track> syntheticTracks(int count) {
  Generator g(20240601u);
  QStringList artists;
  // 100,000 tracks draw on 2,500 artists; up to 2,039 tracks the floor of 50 applies. Above that
  // the number of draws here depends on `count`, so a short list is not simply the start of a
  // longer one.
  for (int i = 0; i < std::max(50, count / 40); ++i) {
    const QString base = g.chance(0.5) ? g.person() : g.name(g.between(2, 4)) + ' ' + g.name(2);
    artists << (g.chance(0.15) ? "The " + base : base);
  }
  QStringList composers, labels;
  for (int i = 0; i < 200; ++i) composers << g.person();
  for (int i = 0; i < 300; ++i) labels << g.name(3) + (g.chance(0.5) ? " Records" : " Music");

  std::vector<Track> tracks;
  tracks.reserve(size_t(count));
  int album = 0;
  while (int(tracks.size()) < count) {
    ++album;
    const bool compilation = g.chance(0.05);
    // The second draw happens only for albums that are not compilations, so the two kinds exclude
    // each other and about 7.6% of albums are classical (0.95 × 0.08).
    const bool classical = !compilation && g.chance(0.08);
    const QString artist = g.pick(artists);
    const QString title = g.words(1, 5);
    const qint64 year = g.between(1950, 2024);
    const int discs = g.chance(0.1) ? g.between(2, 3) : 1;
    // The mean is 9 tracks a disc and 1.15 discs an album (0.9 × 1 + 0.1 × 2.5), which gives
    // roughly ten tracks per album.
    const int perDisc = g.between(1, 17);
    const QString format = g.pick(kFormats);
    QString genre = g.pick(kGenres);
    // One album in five gets a second value behind one of two separators, as in "Rock/Jazz" or
    // "Rock; Jazz". The same genre can come up twice.
    if (g.chance(0.2)) genre += (g.chance(0.5) ? "/" : "; ") + g.pick(kGenres);
    const std::optional<QString> label =
        g.chance(0.6) ? std::optional<QString>(g.pick(labels)) : std::nullopt;
    const std::optional<QString> albumArtist =
        compilation ? std::optional<QString>("Various Artists")
                    : (g.chance(0.4) ? std::optional<QString>(artist) : std::nullopt);
    const QString composer = g.pick(composers);
    const QString work = g.words(2, 4);
    const QString orchestra = g.name(3) + " Philharmonic; " + g.person();
    // Albums are added one hour apart in the order they are generated; the modification, play and
    // creation times below are all offsets from this moment.
    const qint64 added = 1'600'000'000 + qint64(album) * 3600;
    const QString folder = QLatin1String(kSyntheticMusicFolder) + '/' +
                           (compilation ? QStringLiteral("Compilations") : artist) + '/' +
                           QString::number(year) + " - " + title + '/';
    // Both loops test the total, so the last album is cut off exactly at `count`. Its disc and
    // track totals still give the full album.
    for (int disc = 1; disc <= discs && int(tracks.size()) < count; ++disc) {
      for (int n = 1; n <= perDisc && int(tracks.size()) < count; ++n) {
        Track t;
        t.id = qint64(tracks.size()) + 1;
        t.album = title;
        t.albumArtist = albumArtist;
        if (compilation) {
          t.artist = g.pick(artists);
        } else if (albumArtist && g.chance(0.3)) {
          // Guests on albums whose album artist keeps them together.
          t.artist = artist + (g.chance(0.5) ? " & " : "; ") + g.pick(artists);
        } else {
          t.artist = artist;
        }
        t.title = g.words(1, 6);
        t.bitrate = format == QLatin1String("mp3") ? 320 : g.between(700, 1100);
        t.comment = g.chance(0.2) ? std::optional<QString>("Ripped from the original pressing")
                                  : std::nullopt;
        // Composer, work and performer are the same for the whole album; only the movement
        // differs. Its number is the track's number, so it starts again at 1 on each disc.
        if (classical) {
          t.composer = composer;
          t.work = work;
          t.movement = g.words(1, 3);
          t.movementNumber = n;
          t.performer = orchestra;
        }
        // Albums of several discs number every track. On a single disc the choice is made per
        // track, so one album can mix tracks with disc 1 and tracks with none; the total is set
        // only alongside a number.
        t.discNumber = discs > 1 || g.chance(0.5) ? std::optional<qint64>(disc) : std::nullopt;
        t.discNumberTotal = t.discNumber ? std::optional<qint64>(discs) : std::nullopt;
        t.duration = g.between(60, 600);
        t.format = format;
        t.flagCompilation = compilation ? std::optional<qint64>(1) : std::nullopt;
        t.genre = genre;
        t.label = label;
        t.lastModified = QDateTime::fromSecsSinceEpoch(added - g.between(0, 86400), Qt::LocalTime);
        t.location = MediaLocation::external;
        // Only the length matters here: the text is one letter repeated 400 to 1,500 times.
        if (g.chance(0.05)) t.lyrics = QString(g.between(400, 1500), QChar(u'l'));
        // The file name carries the disc number even when the tag has none, and pads the track
        // number to two digits, as in "1-07 Silent river.flac".
        t.path = folder + QString::number(disc) + '-' + QString::number(n).rightJustified(2, '0') +
                 ' ' + t.title + '.' + format;
        // Play count and last play are set together, and the last play falls between the adding of
        // the album and about 115 days later.
        if (g.chance(0.3)) {
          t.playCount = g.between(1, 50);
          t.lastPlayed =
              QDateTime::fromSecsSinceEpoch(added + g.between(0, 10'000'000), Qt::LocalTime);
        }
        // One of 51, 102, 153, 204 or 255.
        if (g.chance(0.1)) t.rating = 51 * g.between(1, 5);
        t.sampleRate = 44100;
        // The bitrate counts as kilobits per second, each worth 125 bytes a second: 200 s at 320
        // gives 8,000,000 bytes.
        t.size = qint64(*t.duration) * t.bitrate * 125;
        t.trackNumber = n;
        t.trackNumberTotal = perDisc;
        t.year = year;
        t.createdAt = QDateTime::fromSecsSinceEpoch(added, Qt::LocalTime);
        tracks.push_back(std::move(t));
      }
    }
  }
  // Later rescans add files out of album order: a tenth of the rows move elsewhere.
  for (size_t i = 0; i < tracks.size() / 10; ++i) {
    // Below ten tracks the loop does not run, so an empty list never asks for the range 0 to -1.
    const int from = g.between(0, count - 1);
    const int to = g.between(0, count - 1);
    std::swap(tracks[size_t(from)], tracks[size_t(to)]);
  }
  // The swaps carried the ids along with the tracks. Numbering again makes the id follow the final
  // position, so ids run from 1 to `count` without gaps.
  for (size_t i = 0; i < tracks.size(); ++i) tracks[i].id = qint64(i) + 1;
  return tracks;
}

void writeSyntheticCatalogue(const QString& path, int count) {
  writeSyntheticCatalogue(path, count, QLatin1String(kSyntheticMusicFolder), {});
}

void writeSyntheticCatalogue(const QString& path, int count, const QString& musicFolder,
                             const std::function<void(platform::Connection&)>& extra) {
  // Declared outside the block so that the rows outlive the Track list, which is destroyed before
  // the database work begins.
  std::vector<TracksCompanion> rows;
  {
    std::vector<Track> tracks = syntheticTracks(count);
    const qsizetype prefix = qsizetype(qstrlen(kSyntheticMusicFolder));
    if (musicFolder != QLatin1String(kSyntheticMusicFolder)) {
      // The part kept starts with the slash after the old folder, so `musicFolder` must come
      // without a trailing one.
      for (Track& t : tracks) t.path = musicFolder + t.path.mid(prefix);
    }
    rows.reserve(tracks.size());
    for (const Track& t : tracks) {
      using platform::ColumnValue;
      // Designated initializers have to follow the order in which TracksCompanion declares its
      // fields; a field out of order does not compile.
      rows.push_back({.id = t.id,
                      .album = t.album.text(),
                      .albumArtist = ColumnValue<QString>::of(t.albumArtist),
                      .artist = t.artist.text(),
                      .bitrate = t.bitrate,
                      .comment = ColumnValue<QString>::of(t.comment),
                      .composer = ColumnValue<QString>::of(t.composer),
                      .discNumber = ColumnValue<qint64>::of(t.discNumber),
                      .discNumberTotal = ColumnValue<qint64>::of(t.discNumberTotal),
                      .duration = ColumnValue<double>::of(t.duration),
                      .favoriteAt = ColumnValue<QDateTime>::of(t.favoriteAt),
                      .format = t.format.text(),
                      .flagCompilation = ColumnValue<qint64>::of(t.flagCompilation),
                      .genre = ColumnValue<QString>::of(t.genre),
                      .label = ColumnValue<QString>::of(t.label),
                      .lastModified = t.lastModified,
                      .lastPlayed = ColumnValue<QDateTime>::of(t.lastPlayed),
                      .location = t.location,
                      .lyrics = ColumnValue<QString>::of(t.lyrics),
                      .movement = ColumnValue<QString>::of(t.movement),
                      .movementNumber = ColumnValue<qint64>::of(t.movementNumber),
                      .movementNumberTotal = ColumnValue<qint64>::of(t.movementNumberTotal),
                      .path = t.path.text(),
                      .performer = ColumnValue<QString>::of(t.performer),
                      .playCount = t.playCount,
                      .rating = ColumnValue<qint64>::of(t.rating),
                      .sampleRate = t.sampleRate,
                      .size = t.size,
                      .title = t.title.text(),
                      .trackNumber = ColumnValue<qint64>::of(t.trackNumber),
                      .trackNumberTotal = ColumnValue<qint64>::of(t.trackNumberTotal),
                      .work = ColumnValue<QString>::of(t.work),
                      .year = ColumnValue<qint64>::of(t.year),
                      .createdAt = t.createdAt});
    }
  }
  Db db(path);
  bool done = false;
  std::exception_ptr error;
  // The coroutine owns the rows but reaches `extra` through this closure and the results through
  // pointers, so all of these must stay alive until it ends. It catches everything, because an
  // escaping exception would leave `finished` unset and the wait below endless.
  auto write = [&extra](Db& d, std::vector<TracksCompanion> r, bool* finished,
                        std::exception_ptr* failure) -> QCoro::Task<void> {
    try {
      auto insert = d.transaction([r = std::move(r), &extra](platform::Connection& c) {
        db::Tracks::insertAll(c, r);
        if (extra) extra(c);
      });
      co_await std::move(insert);
    } catch (...) {
      *failure = std::current_exception();
    }
    *finished = true;
  };
  auto task = write(db, std::move(rows), &done, &error);
  // Returning before `done` is set would leave a suspended coroutine pointing at destroyed locals.
  // If the write has already finished, no events are processed.
  while (!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  if (error) std::rethrow_exception(error);
}

}  // namespace sorvella::bench
