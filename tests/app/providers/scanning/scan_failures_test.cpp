// Scans that meet failures: a failing batch, files that cannot be read, names that are not
// UTF-8, and a catalogue that fails to load.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>

#include "tests/app/providers/scanning/scan_fixture.h"

namespace sorvella::test {
namespace {

// A chunk whose batch fails ends the scan with the error: the batch handed to the database
// after it writes nothing, and the write-ahead log is back under its usual checkpoint policy.
TEST_F(ScanTest, AFailingBatchEndsTheScanAndTheNextBatchWritesNothing) {
  for (int i = 0; i < 450; ++i) quickCopy("bare.flac", QStringLiteral("music/%1.flac").arg(i));
  addLocation(music);
  execute(
      "CREATE TRIGGER full_disk BEFORE INSERT ON tracks WHEN (SELECT COUNT(*) FROM tracks) >= 150 "
      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  traceStatements();

  scanAll();

  const ScanState end = state();
  EXPECT_FALSE(end.isScanning);
  EXPECT_EQ(end.scanMessage, "Error scanning files: database or disk is full");
  EXPECT_EQ(rows().size(), 100u);
  EXPECT_EQ(trace->of("BEGIN").size(), 2u);  // the first batch and the failing one
  const qint64 checkpointPages = await(db->run([](platform::Connection& c) {
    qint64 pages = 0;
    c.query("PRAGMA wal_autocheckpoint", {}, [&](const auto& s) { pages = s.intAt(0); });
    return pages;
  }));
  EXPECT_EQ(checkpointPages, 1000);
}

TEST_F(ScanTest, AFileThatCannotBeReadIsAFailureAndTheRestIsScanned) {
  const QString good = copy("tagged.m4a", "music/good.m4a");
  const QString broken = dir.writeFile("music/broken.mp3", "this is no audio");
  addLocation(music);
  scanAll();
  EXPECT_EQ(storedPaths(), QStringList{good});
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{broken}}));
  EXPECT_EQ(state().scanMessage, "2 files scanned.");
}

TEST_F(ScanTest, AChunkInWhichEveryReadFailsWritesNothing) {
  const QString a = dir.writeFile("music/a.flac", "no");
  const QString b = dir.writeFile("music/b.m4a", "no");
  QSignalSpy writes(&db->database(), &platform::Database::tablesUpdated);
  const ListedFile fa = await(ListedFile::fromMedia({MediaLocation::external, a}));
  const ListedFile fb = await(ListedFile::fromMedia({MediaLocation::external, b}));
  const auto failures = await(scanning().scanFiles({fa, fb}));
  EXPECT_EQ(failures, (QList<ErrorTrackScanResult>{{a}, {b}}));
  EXPECT_EQ(writes.count(), 0);
  EXPECT_FALSE(state().isScanning);
}

// Names in an older 8-bit encoding cannot be stored or opened again by their path: each such
// audio file and folder is a failure under its path (replacement characters where the bytes
// were); other files with such names are not music and are left alone.
TEST_F(ScanTest, NamesThatAreNotUtf8AreFailuresNamingTheirPaths) {
  const QString good = copy("tagged.flac", "music/good.flac");
  const QByteArray root = QFile::encodeName(music);
  const auto writeRaw = [](const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    const QByteArray content = [] {
      QFile source(fixturePath("audio/bare.mp3"));
      return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    }();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
  };
  writeRaw(root + "/caf\xe9.mp3");
  writeRaw(root + "/notes-\xe9t\xe9.txt");
  ASSERT_EQ(::mkdir((root + "/d\xe9j\xe0").constData(), 0755), 0);
  writeRaw(root + "/d\xe9j\xe0/inside.mp3");
  addLocation(music);

  scanAll();

  EXPECT_EQ(storedPaths(), QStringList{good});
  QStringList failed;
  for (const ErrorTrackScanResult& e : state().errors) failed << e.path;
  failed.sort();
  const QString replacement(QChar(0xFFFD));
  EXPECT_EQ(failed, (QStringList{music + "/caf" + replacement + ".mp3",
                                 music + "/d" + replacement + "j" + replacement}));
}

TEST_F(ScanTest, AFailingCatalogueLoadEndsTheScanWithItsError) {
  copy("tagged.flac", "music/a.flac");
  addLocation(music);
  execute("DROP TABLE playlists_tracks");
  execute("DROP TABLE tracks");
  scanAll();
  const ScanState end = state();
  EXPECT_FALSE(end.isScanning);
  EXPECT_TRUE(end.scanMessage.startsWith("Error scanning files: "))
      << end.scanMessage.toStdString();
  EXPECT_GT(end.scanMessage.size(), QString("Error scanning files: ").size());
}

}  // namespace
}  // namespace sorvella::test
