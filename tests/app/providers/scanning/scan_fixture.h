// Scanning against the real thing: audio fixtures copied into a temporary library folder, the
// real catalogue file, libquillon reading the files, and a provider container around them (the
// player on an engine that plays nothing, since a finished scan reloads through the play queue).
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/paths.h"
#include "db/db.h"
#include "db/db_provider.h"
#include "platform/channels/directories.h"
#include "platform/reactive/reactive.h"
#include "providers/library_locations.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/playback/play_reporter.h"
#include "providers/playback/player.h"
#include "providers/scanning.h"
#include "providers/tracks.h"
#include "src/bridge/api/tag_bridge.h"
#include "tests/harness/app_folders.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"
#include "tests/platform/audio/fake_audio_engine.h"

// Texts in failure messages as texts.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace sorvella::test {

// Counts statements the catalogue's connection runs, by their first word, with the number of
// values bound to each; installed on the worker's connection.
struct StatementLog {
  std::mutex mutex;
  std::vector<std::pair<QString, int>> statements;

  // Told once per run of a statement, when it ends (the start is told again for the foreign
  // keys' cascades).
  static int onTrace(unsigned type, void* context, void* statement, void*) {
    if (type != SQLITE_TRACE_PROFILE) return 0;
    auto* log = static_cast<StatementLog*>(context);
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    const QString sql = QString::fromUtf8(sqlite3_sql(stmt)).trimmed();
    std::lock_guard lock(log->mutex);
    log->statements.emplace_back(sql.section(u' ', 0, 0).toUpper(),
                                 sqlite3_bind_parameter_count(stmt));
    return 0;
  }
  // The bound-value counts of the statements that begin with `verb`.
  std::vector<int> of(const QString& verb) {
    std::lock_guard lock(mutex);
    std::vector<int> out;
    for (const auto& [v, n] : statements)
      if (v == verb) out.push_back(n);
    return out;
  }
};

class ScanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!TagBridge::instance().isInitialized()) await(TagBridge::instance().init());
  }

  void SetUp() override {
    useFoldersUnder(dir.path());
    await(Paths::setupPaths());
    log.emplace();
    db = std::make_shared<Db>(dir.filePath("catalogue.sqlite"));
    makeContainer();
    music = dir.mkdir("music");
  }

  // The container on the catalogue file, with the player on an engine of `makeEngine`, and the
  // `extra` overrides of a test.
  void makeContainer(
      std::function<std::unique_ptr<platform::AudioEngine>()> makeEngine =
          [] { return std::make_unique<FakeAudioEngine>(); },
      std::vector<platform::Override> extra = {}) {
    std::vector<platform::Override> overrides{
        platform::overrideWithValue(dbProvider, db),
        overridePlayer(
            [makeEngine] { return std::make_shared<platform::AudioPlayer>(makeEngine(), 7u); }),
        platform::overrideWithValue(playReportingProvider, std::make_shared<PlayReporting>()),
    };
    for (platform::Override& o : extra) overrides.push_back(std::move(o));
    container.reset();
    container = std::make_unique<platform::ProviderContainer>(std::move(overrides));
  }

  void TearDown() override {
    subscriptions.clear();
    if (trace)
      await(db->run(
          [](platform::Connection& c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); }));
    container.reset();
    db.reset();
    drainEvents();
    log.reset();
    Paths::resetForTesting();
  }

  Scanning& scanning() { return container->notifier(scanningProvider); }
  ScanState state() { return container->read(scanningProvider); }

  void scanAll(bool full = false) {
    await(scanning().scanAllFiles(full), std::chrono::seconds(60));
  }

  // Every state the notifier goes through from now on.
  std::shared_ptr<QList<ScanState>> recordStates() {
    auto states = std::make_shared<QList<ScanState>>();
    subscriptions.push_back(container->listen(
        scanningProvider, [states](const auto&, const ScanState& s) { states->append(s); }));
    return states;
  }
  static QStringList messagesOf(const QList<ScanState>& states) {
    QStringList out;
    for (const ScanState& s : states)
      if (out.isEmpty() || out.last() != s.scanMessage) out << s.scanMessage;
    return out;
  }

  // The number of catalogue loads from now on.
  std::shared_ptr<int> countCatalogueLoads() {
    await(container->readFuture(tracksProvider));
    auto loads = std::make_shared<int>(0);
    subscriptions.push_back(
        container->listen(tracksProvider, [loads](const auto&, const auto& next) {
          if (next.hasData()) ++*loads;
        }));
    return loads;
  }

  void traceStatements() {
    trace = std::make_unique<StatementLog>();
    StatementLog* log = trace.get();
    await(db->run([log](platform::Connection& c) {
      sqlite3_trace_v2(c.handle(), SQLITE_TRACE_PROFILE, &StatementLog::onTrace, log);
    }));
  }

  // A library folder row, straight into the table.
  void addLocation(const QString& path) {
    await(db->run(
        [path](platform::Connection& c) { db::LibraryLocations::insert(c, {.path = path}); }));
  }

  // Copies a fixture of tests/fixtures/audio to `relative` below the temporary folder.
  QString copy(const QString& fixture, const QString& relative) {
    return dir.copyFixture(QStringLiteral("audio/") + fixture, relative);
  }
  // Like copy, without the flush to disk that QFile::copy does for every file: for tests that
  // need thousands of them.
  QString quickCopy(const QString& fixture, const QString& relative) {
    QByteArray& bytes = fixtureBytes[fixture];
    if (bytes.isEmpty()) {
      QFile source(fixturePath(QStringLiteral("audio/") + fixture));
      EXPECT_TRUE(source.open(QIODevice::ReadOnly));
      bytes = source.readAll();
    }
    return dir.writeFile(relative, bytes);
  }
  // The writes of tracks rows from now on, each write of the worker counted once.
  std::shared_ptr<int> countTrackWrites() {
    auto writes = std::make_shared<int>(0);
    QObject::connect(&db->database(), &platform::Database::tablesUpdated, &db->database(),
                     [writes](const platform::TableUpdates& updates) {
                       if (platform::tablesOf(updates).contains(QStringLiteral("tracks")))
                         ++*writes;
                     });
    return writes;
  }
  static void setModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  }
  // Puts other content in place of a file, keeping its modification time.
  void replaceKeepingTime(const QString& path, const QString& fixture) {
    const QDateTime time = QFileInfo(path).lastModified();
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("audio/") + fixture), path));
    setModified(path, time);
  }

  std::vector<Track> rows() {
    return await(db->run([](platform::Connection& c) {
      return db::Tracks::select(c, QStringLiteral("SELECT * FROM tracks ORDER BY path"));
    }));
  }
  QStringList storedPaths() {
    QStringList out;
    for (const Track& t : rows()) out << t.path;
    return out;
  }
  std::optional<Track> row(const QString& path) {
    return await(db->run([path](platform::Connection& c) {
      return db::Tracks::selectFirst(c, QStringLiteral("SELECT * FROM tracks WHERE path = ?"),
                                     {path});
    }));
  }
  void execute(const QString& sql, std::vector<platform::SqlValue> args = {}) {
    await(db->run([sql, args](platform::Connection& c) { c.execute(sql, args); }));
  }
  qint64 count(const QString& sql) {
    return await(db->run([sql](platform::Connection& c) {
      qint64 n = 0;
      c.query(sql, {}, [&](const platform::Statement& s) { n = s.intAt(0); });
      return n;
    }));
  }
  // A mixed library below `music`: `files` files spread over nested folders, every audio
  // fixture in turn, and one file with an audio name that holds no audio.
  void fillMixedLibrary(int files) {
    static const QStringList fixtures{"bare.flac",        "bare.m4a",        "bare.mp3",
                                      "long_listen.mp3",  "tagged.flac",     "tagged.m4a",
                                      "tagged_v23.mp3",   "tagged_v24.mp3",  "Ünïcödé 東京.flac",
                                      "Ünïcödé 東京.m4a", "Ünïcödé 東京.mp3"};
    for (int i = 0; i < files; ++i) {
      const QString& fixture = fixtures[i % fixtures.size()];
      quickCopy(fixture,
                QStringLiteral("music/%1/%2/%3 %4").arg(i / 300).arg(i / 40).arg(i).arg(fixture));
    }
    dir.writeFile("music/0/not audio.mp3", "no audio here");
  }
  // Rows as two catalogues of the same files can agree on them: without their ids and
  // creation times.
  static std::vector<Track> comparable(std::vector<Track> tracks) {
    for (Track& t : tracks) {
      t.id = 0;
      t.createdAt = {};
    }
    return tracks;
  }
  // What a full scan of the library folders `folders` stores in a new catalogue of its own,
  // comparable, by path; and the state it ends in.
  std::pair<std::vector<Track>, ScanState> fullScanElsewhere(const QStringList& folders) {
    auto other = std::make_shared<Db>(dir.filePath(QStringLiteral("reference.sqlite")));
    std::vector<Track> tracks;
    ScanState end;
    {
      platform::ProviderContainer reference({
          platform::overrideWithValue(dbProvider, other),
          overridePlayer([] {
            return std::make_shared<platform::AudioPlayer>(std::make_unique<FakeAudioEngine>(), 7u);
          }),
          platform::overrideWithValue(playReportingProvider, std::make_shared<PlayReporting>()),
      });
      for (const QString& folder : folders)
        await(other->run([folder](platform::Connection& c) {
          db::LibraryLocations::insert(c, {.path = folder});
        }));
      await(reference.notifier(scanningProvider).scanAllFiles(true), std::chrono::seconds(60));
      end = reference.read(scanningProvider);
      tracks = await(other->run([](platform::Connection& c) {
        return db::Tracks::select(c, QStringLiteral("SELECT * FROM tracks ORDER BY path"));
      }));
    }
    other.reset();
    drainEvents();
    return {comparable(std::move(tracks)), end};
  }
  static QStringList errorPaths(const ScanState& s) {
    QStringList out;
    for (const ErrorTrackScanResult& e : s.errors) out << e.path;
    return out;
  }

  // A row for a file that was never on disk.
  void insertStored(const QString& path) {
    TracksCompanion t;
    t.title = QStringLiteral("Stored");
    t.album = QStringLiteral("Album");
    t.artist = QStringLiteral("Artist");
    t.format = QStringLiteral("flac");
    t.path = path;
    t.location = MediaLocation::external;
    t.lastModified = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    await(db->run([t](platform::Connection& c) { db::Tracks::insert(c, t); }));
  }

  TempDir dir;
  QString music;
  std::shared_ptr<Db> db;
  std::unique_ptr<platform::ProviderContainer> container;
  std::vector<platform::Subscription> subscriptions;
  std::unique_ptr<StatementLog> trace;
  std::optional<test::LogCapture> log;
  QHash<QString, QByteArray> fixtureBytes;
};

}  // namespace sorvella::test
