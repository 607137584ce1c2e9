/*
 * Checks how a file's tags and properties turn into a catalogue row, and how a track yields its
 * album key. The early tests call the conversions directly: toAlbumKey on a Track, and
 * companionFor on a hand-built TagReadResponse, which gives a TracksCompanion or throws. The
 * LoadFromListedFileTest cases run the whole path on files on disk, from ListedFile::fromMedia
 * through loadFromListedFile, where a failed read or conversion comes back as an
 * ErrorTrackScanResult carrying the path. They need TagBridge initialised before the first load,
 * and each test has a log capture of its own to tell silent errors from logged ones.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>

#include "db/track_io.h"
#include "src/bridge/api/tag_bridge.h"
#include "tests/app/db/catalogue_fixture.h"
#include "tests/harness/log_capture.h"

namespace sorvella::test {
namespace {

using platform::ColumnValue;

TEST(TrackIOTest, MediaIsTheLocationAndStoredPath) {
  Track track;
  track.location = MediaLocation::internal;
  track.path = "Music/a.flac";
  EXPECT_EQ(TrackIO::media(track), (LocatedMedia{MediaLocation::internal, "Music/a.flac"}));
}

// An empty artistPart is expected for two different reasons: a compilation flag of exactly 1,
// whether or not grouping is on, or an album artist that is present but empty.
struct AlbumKeyCase {
  const char* name;
  std::optional<qint64> compilation;
  std::optional<QString> albumArtist;
  bool groupByAlbumArtist;
  QString artistPart;
};
// GoogleTest finds this by argument-dependent lookup, so a failure prints the case's name instead
// of a dump of its bytes.
void PrintTo(const AlbumKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class AlbumKeyTest : public ::testing::TestWithParam<AlbumKeyCase> {};

TEST_P(AlbumKeyTest, LowerCasesTheAlbumAndTheGroupingArtist) {
  const auto& c = GetParam();
  Track track;
  // The capitals beyond ASCII matter: folding ASCII letters alone would give "Ærø ÉtÉ" and fail
  // the album check.
  track.album = QString::fromUtf8("Ærø ÉTÉ");
  track.artist = "The ARTIST";
  track.albumArtist = c.albumArtist;
  track.flagCompilation = c.compilation;
  const AlbumKey key = TrackIO::toAlbumKey(track, c.groupByAlbumArtist);
  EXPECT_EQ(key.album, QString::fromUtf8("ærø été"));
  EXPECT_EQ(key.artist, c.artistPart);
}

// With grouping on, a present album artist wins and a null one falls back to the artist; with
// grouping off it is ignored, so flagNull expects "the artist" despite "Band". The name also
// becomes the test's suffix, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Keys, AlbumKeyTest,
    ::testing::Values(AlbumKeyCase{"compilationGrouped", 1, QString("Various"), true, ""},
                      AlbumKeyCase{"compilationUngrouped", 1, std::nullopt, false, ""},
                      AlbumKeyCase{"flagZero", 0, QString("Band"), true, "band"},
                      AlbumKeyCase{"flagTwoIsNoCompilation", 2, std::nullopt, true, "the artist"},
                      AlbumKeyCase{"flagNull", std::nullopt, QString("Band"), false, "the artist"},
                      AlbumKeyCase{"emptyAlbumArtistCounts", std::nullopt, QString(""), true, ""},
                      AlbumKeyCase{"nullAlbumArtistFallsBack", std::nullopt, std::nullopt, true,
                                   "the artist"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrackIOTest, KeysDifferingOnlyInLetterCaseAreEqual) {
  Track a;
  a.album = "Blue";
  a.artist = "Joni";
  Track b = a;
  b.album = "BLUE";
  b.artist = "joni";
  EXPECT_EQ(TrackIO::toAlbumKey(a, false), TrackIO::toAlbumKey(b, false));
}

const LocatedMedia kExternal{MediaLocation::external, "/music/x.flac"};

// The properties are filled by position, so their order must match the struct: 320 is read back as
// the bitrate, 245 as the duration, 1700000000 as the modification time and 44100 as the sample
// rate.
TagReadResponse responseWith(Tag tag) {
  return TagReadResponse{{320, 0, 245, 1700000000, 44100, 1234}, std::move(tag)};
}

struct LabelCase {
  std::optional<QString> label, fallback1, fallback2, expected;
};

// Only a null label moves on to the next fallback. In the last case the label is empty but
// present, so it is kept and "F1" is not used.
TEST(CompanionTest, TheLabelFallsBackToFallbackOneThenTwo) {
  const std::vector<LabelCase> cases = {
      {QString("L"), QString("F1"), QString("F2"), QString("L")},
      {{}, QString("F1"), QString("F2"), QString("F1")},
      {{}, {}, QString("F2"), QString("F2")},
      {{}, {}, {}, {}},
      {QString(""), QString("F1"), {}, QString("")},
  };
  for (const auto& c : cases) {
    Tag tag;
    tag.label = c.label;
    tag.labelFallback1 = c.fallback1;
    tag.labelFallback2 = c.fallback2;
    const auto companion = TrackIO::companionFor(responseWith(tag), kExternal.path, kExternal);
    EXPECT_EQ(companion.label, ColumnValue<QString>::of(c.expected));
  }
}

// Three states of a column are told apart here: a present empty text, a present null, which writes
// NULL, and a column that is not present at all, so that the write doesn't mention it.
TEST(CompanionTest, RequiredTextsAreEmptyAndOptionalColumnsNull) {
  const auto c = TrackIO::companionFor(responseWith(Tag{}), kExternal.path, kExternal);
  EXPECT_EQ(c.album, ColumnValue<QString>(""));
  EXPECT_EQ(c.artist, ColumnValue<QString>(""));
  EXPECT_EQ(c.title, ColumnValue<QString>(""));
  for (const auto* column : {&c.albumArtist, &c.comment, &c.composer, &c.genre, &c.label, &c.lyrics,
                             &c.movement, &c.performer, &c.work}) {
    EXPECT_TRUE(column->isNull());
  }
  for (const auto* column :
       {&c.discNumber, &c.discNumberTotal, &c.flagCompilation, &c.movementNumber,
        &c.movementNumberTotal, &c.trackNumber, &c.trackNumberTotal, &c.year}) {
    EXPECT_TRUE(column->isNull());
  }
  // Left to the database.
  EXPECT_FALSE(c.id.present());
  EXPECT_FALSE(c.rating.present());
  EXPECT_FALSE(c.playCount.present());
  EXPECT_FALSE(c.favoriteAt.present());
  EXPECT_FALSE(c.lastPlayed.present());
  EXPECT_FALSE(c.createdAt.present());
}

// The tag does carry a rating, yet the column must stay absent rather than null, so that a scan
// has no rating to write.
TEST(CompanionTest, ARatingInTheFileIsNotRead) {
  Tag tag;
  tag.rating = 204;
  EXPECT_FALSE(
      TrackIO::companionFor(responseWith(tag), kExternal.path, kExternal).rating.present());
}

TEST(CompanionTest, PropertiesBecomeColumns) {
  TagReadResponse r = responseWith(Tag{});
  // The largest unsigned size doesn't fit the signed column. It is expected to be clamped to the
  // highest qint64 rather than wrap round to -1.
  r.properties.size = std::numeric_limits<quint64>::max();
  const auto c = TrackIO::companionFor(r, kExternal.path, kExternal);
  EXPECT_EQ(c.bitrate, ColumnValue<qint64>(320));
  EXPECT_EQ(c.duration, ColumnValue<double>(245.0));
  EXPECT_EQ(c.sampleRate, ColumnValue<qint64>(44100));
  EXPECT_EQ(c.size, ColumnValue<qint64>(std::numeric_limits<qint64>::max()));
  EXPECT_EQ(c.lastModified.value()->toSecsSinceEpoch(), 1700000000);
  // Checked apart from the seconds because the same instant in local time would pass the line
  // above.
  EXPECT_EQ(c.lastModified.value()->timeSpec(), Qt::UTC);
  EXPECT_EQ(c.location, ColumnValue<MediaLocation>(MediaLocation::external));
  EXPECT_EQ(c.path, ColumnValue<QString>("/music/x.flac"));
}

// Unlike an oversized file size, which is clamped, a modification time out of range makes the
// whole conversion throw.
TEST(CompanionTest, AModificationTimeBeyondDatesFails) {
  TagReadResponse r = responseWith(Tag{});
  r.properties.modified = std::numeric_limits<quint64>::max();
  EXPECT_THROW(TrackIO::companionFor(r, kExternal.path, kExternal), std::out_of_range);
}

// Only the file name is searched, so the dot of the folder in "/m.d/noext" doesn't count, and
// neither does the leading dot of ".hidden". A trailing dot as in "name." is accepted and gives an
// empty format, while a name with no usable dot throws. Letter case is kept.
TEST(CompanionTest, TheFormatIsTheTextAfterTheLastDotOfTheName) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"/m/a.MP3", "MP3"}, {"/m/a.b.flac", "flac"}, {"/m/name.", ""}, {"/m.d/x.m4a", "m4a"}};
  for (const auto& [path, format] : cases) {
    const auto c =
        TrackIO::companionFor(responseWith(Tag{}), path, {MediaLocation::external, path});
    EXPECT_EQ(c.format, ColumnValue<QString>(format)) << path.toStdString();
  }
  for (const QString path : {"/m/noext", "/m/.hidden", "/m.d/noext"}) {
    EXPECT_THROW(TrackIO::companionFor(responseWith(Tag{}), path, {MediaLocation::external, path}),
                 std::invalid_argument)
        << path.toStdString();
  }
}

class LoadFromListedFileTest : public CatalogueTest {
 protected:
  static void SetUpTestSuite() {
    // The bridge is one instance for the process, so another suite may have initialised it
    // already; the check keeps init from running twice.
    if (!TagBridge::instance().isInitialized()) await(TagBridge::instance().init());
  }
  void SetUp() override {
    CatalogueTest::SetUp();
    // Capturing starts after the base fixture is set up and ends before it is torn down, so what
    // the base class logs in either step is not counted.
    log.emplace();
  }
  void TearDown() override {
    log.reset();
    CatalogueTest::TearDown();
  }
  TrackScanResult load(const QString& path, MediaLocation location = MediaLocation::external) {
    return await(TrackIO::loadFromListedFile(await(ListedFile::fromMedia({location, path}))));
  }
  // Throws instead of asserting, because GoogleTest's ASSERT macros work only in functions
  // returning void. The exception fails the calling test.
  TracksCompanion success(const TrackScanResult& result) {
    const auto* s = std::get_if<SuccessTrackScanResult>(&result);
    if (!s) throw std::runtime_error("not a success");
    return s->companion;
  }

  // Optional so that SetUp and TearDown, not the fixture's construction and destruction, decide
  // when capturing begins and ends.
  std::optional<test::LogCapture> log;
};

TEST_F(LoadFromListedFileTest, ATaggedFileBecomesARow) {
  const QString path = dir.copyFixture("audio/tagged.flac", "Music/tagged.flac");
  const TracksCompanion c = success(load(path));
  EXPECT_EQ(c.album, ColumnValue<QString>("Tagged Album"));
  EXPECT_EQ(c.albumArtist, ColumnValue<QString>("Tagged Album Artist"));
  EXPECT_EQ(c.label, ColumnValue<QString>("Tagged Label"));
  EXPECT_EQ(c.trackNumber, ColumnValue<qint64>(3));
  EXPECT_EQ(c.trackNumberTotal, ColumnValue<qint64>(12));
  EXPECT_EQ(c.flagCompilation, ColumnValue<qint64>(1));
  EXPECT_EQ(c.year, ColumnValue<qint64>(1987));
  EXPECT_EQ(c.duration, ColumnValue<double>(1.0));
  EXPECT_EQ(c.sampleRate, ColumnValue<qint64>(8000));
  EXPECT_EQ(c.format, ColumnValue<QString>("flac"));
  EXPECT_EQ(c.path, ColumnValue<QString>(path));
  EXPECT_EQ(c.size, ColumnValue<qint64>(QFileInfo(path).size()));
  EXPECT_EQ(c.lastModified.value()->toSecsSinceEpoch(),
            QFileInfo(path).lastModified().toSecsSinceEpoch());
  EXPECT_FALSE(c.rating.present());  // the file holds RATING=204
  EXPECT_TRUE(log->errors().isEmpty());
}

TEST_F(LoadFromListedFileTest, AnUpperCaseExtensionIsKept) {
  EXPECT_EQ(success(load(dir.copyFixture("audio/bare.mp3", "LOUD.MP3"))).format,
            ColumnValue<QString>("MP3"));
}

TEST_F(LoadFromListedFileTest, InternalMediaIsStoredRelativeToTheDocumentsFolder) {
  setUpPaths();
  // The copy lies under docs, and the expected path is what follows that folder:
  // "docs/Inbox/bare.m4a" is stored as "Inbox/bare.m4a".
  const QString path = dir.copyFixture("audio/bare.m4a", "docs/Inbox/bare.m4a");
  const TracksCompanion c = success(load(path, MediaLocation::internal));
  EXPECT_EQ(c.path, ColumnValue<QString>("Inbox/bare.m4a"));
  EXPECT_EQ(c.location, ColumnValue<MediaLocation>(MediaLocation::internal));
}

// Junk content and a missing file give the same result, and neither may log: a file that can't be
// read is an expected outcome of a scan.
TEST_F(LoadFromListedFileTest, AnUnreadableFileIsAnErrorWithoutALogLine) {
  const QString text = dir.writeFile("text.mp3", "not audio");
  EXPECT_EQ(load(text), TrackScanResult(ErrorTrackScanResult{text}));
  const QString missing = dir.filePath("missing.flac");
  EXPECT_EQ(load(missing), TrackScanResult(ErrorTrackScanResult{missing}));
  EXPECT_TRUE(log->errors().isEmpty());
}

TEST_F(LoadFromListedFileTest, AFailingConversionIsAnErrorWithALogLine) {
  // Read by its content, but a name without an extension gives no format.
  const QString path = dir.copyFixture("audio/tagged.flac", "noext");
  EXPECT_EQ(load(path), TrackScanResult(ErrorTrackScanResult{path}));
  // An assertion that stops the test, since the next line indexes the first entry and needs it to
  // exist.
  ASSERT_EQ(log->errors().size(), 1);
  EXPECT_TRUE(log->errors()[0].contains(path)) << log->errors()[0].toStdString();
}

// Every third file is junk, so of 30 reads 10 must fail and 20 succeed. Mixing them shows that a
// failure neither spoils its neighbours nor shifts results to another path.
TEST_F(LoadFromListedFileTest, ReadsOfAChunkRunTogetherAndEachGetsItsOwnResult) {
  std::vector<QCoro::Task<TrackScanResult>> reads;
  QStringList paths;
  for (int i = 0; i < 30; ++i) {
    const bool audio = i % 3 != 0;
    paths << (audio ? dir.copyFixture("audio/tagged_v24.mp3", QString("f%1.mp3").arg(i))
                    : dir.writeFile(QString("f%1.mp3").arg(i), "junk"));
    // QCoro tasks start when they are created, so keeping them all before awaiting any lets the
    // reads overlap. Awaiting here would run them one by one.
    reads.push_back(TrackIO::loadFromListedFile(
        await(ListedFile::fromMedia({MediaLocation::external, paths.back()}))));
  }
  for (int i = 0; i < 30; ++i) {
    const TrackScanResult result = await(std::move(reads[size_t(i)]));
    if (i % 3 == 0) {
      EXPECT_EQ(result, TrackScanResult(ErrorTrackScanResult{paths[i]}));
    } else {
      EXPECT_EQ(success(result).path, ColumnValue<QString>(paths[i]));
    }
  }
}

}  // namespace
}  // namespace sorvella::test
