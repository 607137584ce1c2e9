// The library sync against a fake companion on 127.0.0.2 with recorded answers, into a real
// sync target below a temporary folder, with the real catalogue, file listing and scanner.
#include "features/library_sync/library_sync.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQuickItem>

#include "features/library_sync/library_sync_screen_state.h"
#include "providers/app_state_persistence.h"
#include "tests/app/features/library_sync/fake_companion.h"
#include "tests/app/providers/scanning/scan_fixture.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/unprivileged.h"

namespace sorvella::test {
namespace {

constexpr auto kCompanion = "127.0.0.2";
// Being a multiple of 1000, it lets a case add up to 999 and stay in the same second, or subtract
// 1000 to land in the one before.
constexpr qint64 kNow = 1'700'000'000'000;  // a remote time, whole seconds

QByteArray bytes(int n, char c = 'x') {
  return QByteArray(n, c);
}

// Runs the sync in a provider container of its own against one companion. A case fills the tables
// with offer(), may spoil single downloads through `special`, then calls setHost(), prepare() and
// syncAll() in that order; serve() answers from the tables as they stand when a request arrives.
class LibrarySyncTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    std::vector<platform::Override> quick;
    // The stalled answers end by this timeout, so a short one keeps their cases brief.
    quick.push_back(platform::overrideWithValue(librarySyncIdleTimeoutProvider, 400));
    makeContainer([] { return std::make_unique<FakeAudioEngine>(); }, std::move(quick));
    platform::ProviderContainer::setRoot(container.get());
    target = Paths::mediaRootPath();
    // As after a first sync: the cases start from a target that is there.
    QDir().mkpath(target);
    companion = std::make_unique<FakeCompanion>(kCompanion);
    companion->answer = [this](const QByteArray& t) { return serve(t); };
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so without this reset the tables that serve() reads
    // would go before the companion that calls it.
    companion.reset();
    platform::ProviderContainer::setRoot(nullptr);
    ScanTest::TearDown();
  }

  // Serves `list` at /files and `files` (remote path to body) at /file/….
  FakeCompanion::Answer serve(const QByteArray& t) {
    if (t == "/files?recursive=true") return listAnswer;
    // Drops the leading "/file/" and then decodes: "/file/a%20b.flac" is looked up as "a b.flac".
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(t.mid(6)));
    // Looked up before `files`, so a case can offer a file normally and then spoil its download
    // while the list still shows the original size.
    if (special.contains(path)) return special.value(path);
    if (files.contains(path)) return {200, files.value(path)};
    return {404, "missing"};
  }
  // Keeps the list and the bodies in step. The list answer is rebuilt from `entries`, so a
  // `listAnswer` set by hand is lost at the next offer, and a change made directly to `entries`
  // needs its own rebuild.
  void offer(const QString& path, const QByteArray& body, qint64 modified = kNow) {
    files.insert(path, body);
    entries.append({path, body.size(), modified});
    listAnswer = {200, FakeCompanion::listOf(entries)};
  }

  LibrarySync& sync() { return container->notifier(librarySyncProvider); }
  LibrarySyncState now() { return container->read(librarySyncProvider); }
  // Both waits compare with the host exactly as given, so they end only if the state and the
  // stored value keep it unaltered, even when it is blank or no valid host.
  void setHost(const QString& host) {
    sync().setHost(host);
    waitUntil([&] { return now().host == host; });
    // The stored host rebuilds the state; wait for that too, so nothing resets it later.
    waitUntil([&] {
      auto s = container->read(appStatePersistenceProvider);
      return s.hasValue() && s.value()->syncHost == host;
    });
    drainEvents();
  }
  // An exception thrown by listFiles() comes out of here; the case of malformed lists relies on
  // that.
  void prepare() { await(sync().listFiles(), std::chrono::seconds(20)); }
  // "Sync", then the whole download loop and the closing scan.
  void syncAll() {
    await(sync().startSync());
    // startSync() can finish while downloads are still running (the cancel case awaits it and then
    // finds one stalled), so the return to idle is awaited separately.
    waitUntil([&] { return now().phase == LibrarySyncPhase::idle; }, std::chrono::seconds(30));
    waitUntil([&] { return !state().isScanning; }, std::chrono::seconds(30));
  }
  // Cuts the milliseconds off, as the sync compares whole seconds: 1'700'000'000'400 becomes
  // 1'700'000'000'000.
  static qint64 whole(const QDateTime& t) { return t.toSecsSinceEpoch() * 1000; }
  void localFile(const QString& relative, const QByteArray& content, qint64 modified) {
    const QString path = dir.writeFile("docs/" + relative, content);
    // Set after the write, which would otherwise leave the current time on the file.
    setModified(path, QDateTime::fromMSecsSinceEpoch(modified));
  }
  // A missing file and an empty one both give an empty array, so a case that must tell them apart
  // checks for existence itself.
  QByteArray read(const QString& relative) {
    QFile f(target + "/" + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QString target;
  std::unique_ptr<FakeCompanion> companion;
  QList<FakeCompanion::Entry> entries;
  QHash<QString, QByteArray> files;
  QHash<QString, FakeCompanion::Answer> special;
  // Without an offer the companion serves a valid list with no entries.
  FakeCompanion::Answer listAnswer{200, "[]"};
};

// The dropped entries carry the newest time, so any of them that slipped through would lead the
// result. Suffixes are matched by case: "e.JPG" is not kept. 1'000'999 is cut to 1'000'000 and so
// ties with g.jpeg, and the tie keeps the order of the list.
TEST(LibrarySyncLists, TheRemoteListKeepsAudioAndJpegNewestFirstInWholeSeconds) {
  const QList<LibrarySyncFile> read = library_sync::readRemoteList({
      {1, "a.flac", 1'000'999},
      {2, "b.jpg", 3'000'500},
      {3, "c.png", 9'000'000},
      {4, "d.txt", 9'000'000},
      {5, "e.JPG", 9'000'000},
      {6, "f.opus", 2'000'000},
      {7, "g.jpeg", 1'000'000},
  });
  QStringList paths;
  for (const auto& f : read) paths << f.path + "@" + QString::number(f.lastModified);
  EXPECT_EQ(paths,
            QStringList({"b.jpg@3000000", "f.opus@2000000", "a.flac@1000000", "g.jpeg@1000000"}));
}

// A stale file is in both results: older.flac (one second behind) and resized.flac (11 bytes
// against 10) are to be deleted and to be fetched. A local file newer than the remote one, like
// newer.flac, is left alone. The deletions follow the order of the local listing, the downloads
// that of the remote list.
TEST(LibrarySyncLists, LocalFilesAreComparedByPathWholeSecondsAndSize) {
  const QString target = "/docs";
  const auto local = [](const QString& path, qint64 ms, qint64 size) {
    ListedFile f;
    f.file = path;
    f.media = {MediaLocation::external, path};
    f.modified = QDateTime::fromMSecsSinceEpoch(ms);
    f.size = size;
    return f;
  };
  const QList<LibrarySyncFile> remote = {
      {10, "same.flac", kNow},    {10, "older.flac", kNow},      {10, "resized.flac", kNow},
      {10, "missing.flac", kNow}, {10, "dup.flac", kNow - 5000}, {10, "dup.flac", kNow},
      {10, "newer.flac", kNow},   {10, ".named/old.flac", kNow},
  };
  const QList<ListedFile> listed = {
      local("/docs/same.flac", kNow - 999 + 999, 10),  // the same second
      local("/docs/older.flac", kNow - 1000, 10),      // an earlier second
      local("/docs/resized.flac", kNow, 11),
      local("/docs/gone.flac", kNow, 10),  // no remote entry
      local("/docs/cover.png", kNow, 10),  // of a kind the list never keeps
      local("/docs/dup.flac", kNow, 10),   // the later entry of the path counts
      local("/docs/newer.flac", kNow + 60000, 10),
      local("/music/same.flac", 0, 1),  // outside the target: never compared
      // Hidden files and the files of hidden folders belong to other programs, as the hidden
      // folders themselves do: kept unless the list names them.
      local("/docs/.hidden/keep.flac", kNow, 10),
      local("/docs/Album/.keep.flac", kNow, 10),
      local("/docs/.named/old.flac", kNow - 1000, 10),
  };
  const auto result = library_sync::compare(listed, remote, target);
  QStringList toDelete, toSync;
  for (const auto& f : result.toDelete) toDelete << f.file;
  for (const auto& f : result.toSync) toSync << f.path;
  EXPECT_EQ(toDelete, QStringList({"/docs/older.flac", "/docs/resized.flac", "/docs/gone.flac",
                                   "/docs/.named/old.flac"}));
  EXPECT_EQ(toSync, QStringList({"older.flac", "resized.flac", "missing.flac", ".named/old.flac"}));
}

// Empty and "." segments are dropped, but a ".." refuses the whole path even where it would
// resolve inside the target, as "a/../b.flac" does.
TEST(LibrarySyncLists, RemotePathsStayInsideTheTarget) {
  const struct {
    const char* remote;
    const char* local;  // "" for refused
  } cases[] = {
      {"a/b.flac", "/t/a/b.flac"},
      {"./a.flac", "/t/a.flac"},
      {"a//b.flac", "/t/a/b.flac"},
      {"/etc/passwd", ""},
      {"../x.flac", ""},
      {"a/../../x.flac", ""},
      {"a/../b.flac", ""},
      {"", ""},
      {"..", ""},
  };
  for (const auto& c : cases) {
    const auto local = library_sync::localPathFor("/t", c.remote);
    EXPECT_EQ(local.value_or(""), c.local) << c.remote;
  }
  // Checked apart from the table because a C string there would end at the null character and pass
  // as plain "a".
  EXPECT_FALSE(library_sync::localPathFor("/t", QString("a") + QChar(0) + "b.flac"));
}

// Blanks around a host are trimmed. Anything that would turn the host into another part of the URL
// is refused, be it a path, user, query, fragment or port, since the port is fixed.
TEST(LibrarySyncLists, HostsAreHostsAndPathsAreEncodedBySegment) {
  EXPECT_EQ(CompanionClient::urlFor("192.168.1.20", "/files", "recursive=true").toString(),
            "http://192.168.1.20:41324/files?recursive=true");
  EXPECT_EQ(CompanionClient::urlFor(" media.local ", "/files").toString(),
            "http://media.local:41324/files");
  for (const char* bad :
       {"a/b", "evil.com/x", "user@host", "host?x=1", "host#f", "", "   ", "a b", "host:99"})
    EXPECT_THROW(CompanionClient::urlFor(bad, "/files"), CompanionError) << bad;
  // Slashes stay as separators while "#", "?" and "%" inside a segment are encoded. Left bare, the
  // first two would end the path early, and "%y" would reach the server as a broken escape.
  EXPECT_EQ(CompanionClient::downloadPath("Artist/A b#1?/x%y.flac"),
            "/file/Artist/A%20b%231%3F/x%25y.flac");
}

// The sync target is made only when a sync needs it; when it cannot be made the screen says
// which folder and why, nothing is downloaded, and the lists stay for a later "Sync".
TEST_F(LibrarySyncTest, ASyncTargetThatCannotBeMadeIsShownAndKeepsTheLists) {
  const QString parent = QFileInfo(target).absolutePath();
  QDir().mkpath(parent);
  QDir(target).removeRecursively();
  // A plain file in the folder's place makes its creation fail whatever rights the test runs with.
  QFile blocker(target);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  offer("Artist/01 one.flac", bytes(10, 'a'));
  setHost(kCompanion);
  prepare();
  ASSERT_EQ(now().filesToSync.value_or(QList<LibrarySyncFile>()).size(), 1);

  await(sync().startSync());
  const LibrarySyncState s = now();
  EXPECT_EQ(s.errorMessage.value_or(""),
            "Cannot create the sync folder " + target + ": a file of that name is in its place.");
  EXPECT_EQ(s.phase, LibrarySyncPhase::idle);
  EXPECT_EQ(s.filesToSync.value_or(QList<LibrarySyncFile>()).size(), 1);
  EXPECT_FALSE(companion->targets().contains("/file/Artist/01%20one.flac"));
  EXPECT_TRUE(QFileInfo(target).isFile());

  // Once the folder can be made, the same lists sync; the message goes.
  QFile::remove(target);
  // There is no second prepare() here: the sync has to work from the lists that the failed attempt
  // kept.
  syncAll();
  EXPECT_FALSE(now().errorMessage);
  EXPECT_EQ(read("Artist/01 one.flac"), bytes(10, 'a'));
}

TEST(LibrarySyncTarget, AFolderThatRefusesTheTargetIsNamed) {
  // Root ignores the write bit, so the locked folder would refuse nothing; the case needs a
  // process without those rights.
  if (test::rerunUnprivileged()) return;
  TempDir dir;
  const QString locked = dir.filePath("Documents");
  ASSERT_TRUE(QDir().mkpath(locked));
  ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
  // The message names the nearest folder that exists, `locked`, as the one refusing, and not the
  // missing "Sorvella" below it. An empty optional, as in the next check, means that the target is
  // there.
  EXPECT_EQ(library_sync::makeTarget(locked + "/Sorvella/inner").value_or(""),
            "Cannot create the sync folder " + locked + "/Sorvella/inner: " + locked +
                " is not writable.");
  EXPECT_FALSE(library_sync::makeTarget(dir.filePath("free/Sorvella")));
  EXPECT_TRUE(QFileInfo(dir.filePath("free/Sorvella")).isDir());
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(LibrarySyncTest, PrepareComparesAndSyncDownloadsReplacesDeletesAndScans) {
  addLocation(target);
  offer("Artist/Album/01 one.flac", bytes(10, 'a'));
  offer("Artist/Album/cover.jpg", bytes(5, 'c'), kNow - 60000);
  offer("Artist/Album/scan.png", bytes(5));  // a kind the list does not keep
  offer("notes.txt", bytes(5));
  offer("kept.flac", bytes(3, 'k'));
  offer("old.flac", bytes(4, 'n'));
  localFile("kept.flac", bytes(3, 'k'), kNow + 400);  // later in the same second: in sync
  localFile("old.flac", bytes(4, 'o'), kNow - 1000);  // an earlier second: out of date
  localFile("gone.flac", bytes(2), kNow);             // no remote entry
  localFile("photos/local.png", bytes(2), kNow);      // PNGs are never compared
  localFile("empty/.DS_Store", bytes(1), kNow);
  setHost(kCompanion);

  prepare();
  LibrarySyncState s = now();
  EXPECT_EQ(s.phase, LibrarySyncPhase::idle);
  EXPECT_FALSE(s.errorMessage);
  // Six files are offered; scan.png and notes.txt drop out, which leaves four.
  EXPECT_EQ(s.countRemote, 4);
  EXPECT_EQ(s.countLocal, 4);  // kept, old, gone, local.png
  ASSERT_TRUE(s.filesToSync && s.filesToDelete);
  QStringList toSync, toDelete;
  for (const auto& f : *s.filesToSync) toSync << f.path;
  for (const auto& f : *s.filesToDelete) toDelete << QFileInfo(f.file).fileName();
  // Newest first: "01 one.flac" and old.flac share kNow and keep the order in which they were
  // offered, while cover.jpg, a minute older, goes last although it was offered second.
  EXPECT_EQ(toSync,
            QStringList({"Artist/Album/01 one.flac", "old.flac", "Artist/Album/cover.jpg"}));
  // Sorted because the order of a folder listing is not something to rely on.
  toDelete.sort();
  EXPECT_EQ(toDelete, QStringList({"gone.flac", "old.flac"}));

  syncAll();
  s = now();
  EXPECT_EQ(s.errors, 0);
  EXPECT_EQ(s.filesToSync->size(), 0);
  EXPECT_EQ(read("Artist/Album/01 one.flac"), bytes(10, 'a'));
  EXPECT_EQ(read("old.flac"), bytes(4, 'n'));
  // A download takes the time given in the remote list, not the time at which it was written.
  EXPECT_EQ(whole(QFileInfo(target + "/old.flac").lastModified()), kNow);
  EXPECT_EQ(whole(QFileInfo(target + "/Artist/Album/cover.jpg").lastModified()), kNow - 60000);
  EXPECT_FALSE(QFileInfo::exists(target + "/gone.flac"));
  EXPECT_TRUE(QFileInfo::exists(target + "/photos/local.png"));
  EXPECT_FALSE(QFileInfo::exists(target + "/empty"));  // held only a hidden file
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_TRUE(companion->targets().contains("/file/Artist/Album/01%20one.flac"));
  EXPECT_FALSE(companion->targets().contains("/file/kept.flac"));
  // No temporary file is left beside the downloads.
  EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden),
            QStringList({"kept.flac", "old.flac"}));
  // The closing scan took the downloads into the catalogue (the files are no real audio, so
  // they are failures of the scan, named by path).
  EXPECT_EQ(state().errors.size() + rows().size(), 3u);
}

// Each way for a listing to fail has to end in idle with a message, without throwing. The cases
// share one fixture, so a case sets both its answer and its host before it prepares.
TEST_F(LibrarySyncTest, FailuresOfPrepareShowAMessageAndReturnToIdle) {
  struct Case {
    const char* name;
    const char* host;
    FakeCompanion::Answer answer;
    QString message;  // "*" for any non-empty message
  };
  // The braces fill status, body, stall, stallAfter and contentLength in that order. The stall in
  // the body sends 5 bytes of an announced 200. The oversized answer announces 67'108'865 bytes,
  // one more than 64 MiB, but sends two, so no large body is needed. The refused host is an
  // address on which this companion does not listen.
  const Case cases[] = {
      {"refused", "127.0.0.4", {}, "Couldn't connect to host."},
      {"status", kCompanion, {503, "busy"}, "*"},
      {"stall", kCompanion, {200, {}, true}, "No answer from the host*"},
      {"stall in the body", kCompanion, {200, "[{\"size\":1,", false, 5, 200}, "*"},
      {"oversized", kCompanion, {200, "[]", false, -1, 64LL * 1024 * 1024 + 1}, "*"},
      {"not a host", "evil.example/x?", {}, "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listAnswer = c.answer;
    setHost(c.host);
    prepare();
    const LibrarySyncState s = now();
    EXPECT_EQ(s.phase, LibrarySyncPhase::idle);
    ASSERT_TRUE(s.errorMessage);
    // A trailing "*" asks for a prefix. For "*" alone the prefix is empty and fits any string,
    // hence the further check that the message is not empty.
    if (c.message.endsWith('*')) {
      EXPECT_TRUE(s.errorMessage->startsWith(c.message.chopped(1)))
          << s.errorMessage->toStdString();
      EXPECT_FALSE(s.errorMessage->isEmpty());
    } else {
      EXPECT_EQ(*s.errorMessage, c.message);
    }
    // The list must be unset, not empty: an empty one would read as a finished comparison with
    // nothing to fetch.
    EXPECT_FALSE(s.filesToSync);
  }
  EXPECT_FALSE(companion->targets().contains("/files?recursive=true&x"));
}

// An answer that is no list of files ends "Prepare" with the error unhandled; "Cancel" brings
// the controls back.
TEST_F(LibrarySyncTest, AListThatIsNotAnArrayLeavesListingUntilCancel) {
  // In turn: an object instead of an array, an array of numbers, an entry without size and time,
  // and text that is not JSON. They all have to raise the same error type.
  for (const char* body : {"{\"files\":[]}", "[1,2]", "[{\"path\":\"a.flac\"}]", "not json"}) {
    SCOPED_TRACE(body);
    listAnswer = {200, body};
    setHost(kCompanion);
    EXPECT_THROW(prepare(), JsonTypeError);
    EXPECT_EQ(now().phase, LibrarySyncPhase::listing);
    LibrarySyncScreenState screen(nullptr, container.get());
    EXPECT_FALSE(screen.prepareEnabled());
    screen.cancel();
    // The listing has already ended with its exception here, so the phase rests at canceled. When
    // a listing is still running, a cancel ends in idle instead, as
    // CancelDuringAStalledListingReturnsToTheControls shows.
    EXPECT_EQ(now().phase, LibrarySyncPhase::canceled);
    EXPECT_TRUE(screen.prepareEnabled());
  }
}

// Eleven files are listed and one can succeed. Five have paths that lead out of the target and
// must fail without a request; the other five are asked for and fail by status, size or stall.
TEST_F(LibrarySyncTest, BadDownloadsCountAsFailuresWriteNothingAndKeepTheOldFile) {
  addLocation(target);
  const QString outside = dir.mkdir("outside");
  // The link gives harmless-looking paths a way out: "linked/evil.flac" has no ".." in it, so
  // checking the text of the path is not enough to catch it.
  ASSERT_TRUE(QFile::link(outside, target + "/linked"));
  offer("good.flac", bytes(8, 'g'));
  offer("/abs/evil.flac", bytes(8));
  offer("../escape.flac", bytes(8));
  offer("a/../../escape2.flac", bytes(8));
  offer("linked/evil.flac", bytes(8));  // through a link out of the target
  offer("linked/deep/evil.flac", bytes(8));
  offer("missing.flac", bytes(8));
  files.remove("missing.flac");  // listed, but 404
  offer("bigger.flac", bytes(8));
  // With no length announced, the surplus shows only when the received bytes are counted against
  // the 8 that were listed.
  special.insert("bigger.flac", {200, bytes(20), false, -1, -1});  // more than listed
  offer("stalled.flac", bytes(8));
  // Announces 8 bytes, sends 3 and keeps the connection open, so the download has to be given up
  // by the client.
  special.insert("stalled.flac", {200, bytes(8), false, 3});
  offer("shorter.flac", bytes(8));
  // No length is announced and the connection closes normally, so to HTTP this is a complete
  // answer; the listed size alone shows that 5 bytes are missing.
  special.insert("shorter.flac", {200, bytes(3), false, -1, -1});  // ends before its listed size
  offer("outdated.flac", bytes(6, 'n'));
  special.insert("outdated.flac", {500, "broken"});
  // Being out of date, this file is on the delete list as well as the download list. It still has
  // to survive, because its replacement does not arrive.
  localFile("outdated.flac", bytes(6, 'o'), kNow - 10000);
  setHost(kCompanion);

  prepare();
  // Prepare does not filter the paths: the refused ones are listed too, and are counted as errors
  // by the sync.
  ASSERT_EQ(now().filesToSync->size(), 11);
  syncAll();
  const LibrarySyncState s = now();
  // Five refused paths and five failed downloads; good.flac is the one success.
  EXPECT_EQ(s.errors, 10);
  EXPECT_EQ(read("good.flac"), bytes(8, 'g'));
  EXPECT_EQ(read("outdated.flac"), bytes(6, 'o'));  // its download failed: the old one stays
  for (const char* gone : {"missing.flac", "bigger.flac", "stalled.flac", "shorter.flac"})
    EXPECT_FALSE(QFileInfo::exists(target + "/" + gone)) << gone;
  EXPECT_TRUE(
      QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.flac")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("docs/../escape.flac")));
  EXPECT_FALSE(QFileInfo::exists("/abs/evil.flac"));
  // Only files inside the target were asked for.
  for (const QByteArray& t : companion->targets())
    EXPECT_FALSE(t.contains("evil") || t.contains("escape")) << t.constData();
  // No temporary file is left anywhere in the target.
  QDirIterator all(target, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  QStringList left;
  while (all.hasNext()) left << QFileInfo(all.next()).fileName();
  left.sort();
  EXPECT_EQ(left, QStringList({"good.flac", "outdated.flac"}));
}

// A pass whose listed sizes do not fit the free space downloads nothing and says so.
TEST_F(LibrarySyncTest, APassThatDoesNotFitTheFreeSpaceStopsWithAMessage) {
  addLocation(target);
  offer("small.flac", bytes(8));
  offer("huge.flac", bytes(8));
  // Just the listed size grows, while the body stays at 8 bytes, so the check has to work from the
  // list before anything is fetched. The list answer is rebuilt by hand because offer() has
  // already run.
  entries.last().size = 1'000'000'000'000'000;  // listed at 10^15 bytes
  listAnswer = {200, FakeCompanion::listOf(entries)};
  setHost(kCompanion);
  prepare();
  ASSERT_EQ(now().filesToSync->size(), 2);
  syncAll();
  const LibrarySyncState s = now();
  ASSERT_TRUE(s.errorMessage);
  EXPECT_TRUE(s.errorMessage->startsWith("There is not enough free space"))
      << s.errorMessage->toStdString();
  // small.flac would fit by itself, but the pass is judged by its sum, so it is not requested
  // either.
  EXPECT_EQ(companion->targets().size(), 1);  // the list only
  EXPECT_FALSE(QFileInfo::exists(target + "/huge.flac"));
}

TEST_F(LibrarySyncTest, CancelAbortsAStalledDownloadAndTheSyncEndsWithItsScan) {
  addLocation(target);
  offer("slow.flac", bytes(8));
  // No byte is sent and the connection stays open, so the download is still waiting when the
  // cancel comes.
  special.insert("slow.flac", {200, {}, true});
  setHost(kCompanion);
  prepare();
  const auto states = recordStates();
  await(sync().startSync());
  // Makes sure that the cancel meets a download under way and not a sync that has yet to send its
  // request.
  waitUntil([&] { return companion->open() == 1; });
  sync().cancel();
  waitUntil([&] { return now().phase == LibrarySyncPhase::idle; });
  // A canceled download is no failure. If the cancel did not abort it, the idle timeout would end
  // it instead and count an error, as it does for stalled.flac in the case of bad downloads.
  EXPECT_EQ(now().errors, 0);
  waitUntil([&] { return companion->open() == 0; });
  // The list was answered in full, so the stalled download is the one connection that counts.
  EXPECT_EQ(companion->abandoned(), 1);
  // isScanning is also false before the closing scan begins, so recorded states are required as
  // well.
  waitUntil([&] { return !states->isEmpty() && !state().isScanning; });
  EXPECT_FALSE(QFileInfo::exists(target + "/slow.flac"));
}

TEST_F(LibrarySyncTest, CancelDuringAStalledListingReturnsToTheControls) {
  listAnswer = {200, {}, true};
  setHost(kCompanion);
  bool done = false;
  // The lambda captures nothing on purpose. It is a temporary that is gone after this statement,
  // and captures would go with it while the coroutine is suspended; parameters live on in the
  // coroutine's frame. prepare() is of no use here, as it waits for the end of the listing.
  auto listing = [](LibrarySync& s, bool* finished) -> QCoro::Task<void> {
    co_await s.listFiles();
    *finished = true;
  }(sync(), &done);
  // Cancelling before the request has arrived would test a listing that is not yet stalled.
  waitUntil([&] { return companion->open() == 1; });
  EXPECT_EQ(now().phase, LibrarySyncPhase::listing);
  sync().cancel();
  waitUntil([&] { return done; });
  EXPECT_EQ(now().phase, LibrarySyncPhase::idle);
  EXPECT_FALSE(now().errorMessage);
}

TEST_F(LibrarySyncTest, TwentyFiveFilesGoInPassesOfAtMostTenThenOneScan) {
  addLocation(target);
  for (int i = 0; i < 25; ++i)
    offer(QStringLiteral("f%1.flac").arg(i, 2, 10, QChar('0')), bytes(4));
  setHost(kCompanion);
  prepare();
  ASSERT_EQ(now().filesToSync->size(), 25);
  const auto scans = recordStates();
  syncAll();
  EXPECT_EQ(now().errors, 0);
  // An upper bound only, as quick answers may close before the rest of the pass has connected.
  // TenDownloadsRunAtOnce checks for exactly ten.
  EXPECT_LE(companion->mostOpen(), 10);
  // One request for the list and one for each of the 25 files, so nothing is fetched twice.
  EXPECT_EQ(companion->targets().size(), 26);
  EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 25);
  int started = 0;
  for (qsizetype i = 1; i < scans->size(); ++i)
    if ((*scans)[i].isScanning && !(*scans)[i - 1].isScanning) ++started;
  // The loop counts changes from idle to scanning and so cannot see a scan that is already running
  // in the first recorded state; that one is added here. A scan after each of the three passes
  // (10, 10 and 5 files) would give more than 1.
  EXPECT_EQ(started + ((*scans)[0].isScanning ? 1 : 0), 1);
}

// Each answer waits, so a pass's downloads are all open at once: ten, though the network
// manager allows six connections per host.
TEST_F(LibrarySyncTest, TenDownloadsRunAtOnce) {
  addLocation(target);
  for (int i = 0; i < 12; ++i) {
    const QString path = QStringLiteral("f%1.flac").arg(i, 2, 10, QChar('0'));
    offer(path, bytes(4));
    // Goes through `special` because a body from `files` carries no delay. The -1 and -2 are the
    // defaults for no stall and the body's own length; 300 is the delay in milliseconds.
    special.insert(path, FakeCompanion::Answer{200, bytes(4), false, -1, -2, 300});
  }
  setHost(kCompanion);
  prepare();
  syncAll();
  EXPECT_EQ(now().errors, 0);
  // Twelve files make passes of ten and two. A smaller number would mean that downloads wait for
  // one another, a larger one that the second pass starts before the first has ended.
  EXPECT_EQ(companion->mostOpen(), 10);
  EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 12);
}

// A folder holding just hidden files counts as empty, and its parent goes with it: "a/b" and then
// "a". A hidden folder keeps its parent even when it is empty itself, as in "c".
TEST_F(LibrarySyncTest, EmptiedFoldersGoWithHiddenFilesButHiddenFoldersStay) {
  dir.writeFile("docs/a/b/.DS_Store", "x");
  dir.writeFile("docs/synced/.stfolder/index", "keep");
  dir.mkdir("docs/c/.hidden-empty");
  dir.writeFile("docs/d/song.flac", "x");
  // Behind the link lies a folder that would count as empty. Following the link would delete a
  // file outside the target, so neither the link nor what it leads to may be touched.
  ASSERT_TRUE(QFile::link(dir.mkdir("elsewhere"), target + "/e"));
  dir.writeFile("elsewhere/.DS_Store", "x");
  library_sync::removeEmptyFolders(target);
  EXPECT_FALSE(QFileInfo::exists(target + "/a"));
  EXPECT_TRUE(QFileInfo::exists(target + "/synced/.stfolder/index"));
  EXPECT_TRUE(QFileInfo::exists(target + "/c/.hidden-empty"));
  EXPECT_TRUE(QFileInfo::exists(target + "/d/song.flac"));
  EXPECT_TRUE(QFileInfo(target + "/e").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("elsewhere/.DS_Store")));
  // The target itself stays, also when nothing is left in it.
  const QString empty = dir.mkdir("nothing");
  library_sync::removeEmptyFolders(empty);
  EXPECT_TRUE(QFileInfo::exists(empty));
}

TEST_F(LibrarySyncTest, ABlankHostDoesNothingAndTypingRebuildsTheState) {
  LibrarySyncScreenState screen(nullptr, container.get());
  setHost("  ");
  EXPECT_FALSE(screen.prepareEnabled());
  EXPECT_FALSE(screen.syncEnabled());
  prepare();
  EXPECT_TRUE(companion->targets().isEmpty());
  // "-" stands for a count that is not known yet, as distinct from "0".
  EXPECT_EQ(screen.localFiles(), "-");

  offer("x.flac", bytes(4));
  setHost(kCompanion);
  EXPECT_TRUE(screen.prepareEnabled());
  prepare();
  EXPECT_EQ(screen.remoteFiles(), "1");
  EXPECT_EQ(screen.toSync(), "1");
  EXPECT_TRUE(screen.syncEnabled());
  setHost(QString(kCompanion) + "0");
  EXPECT_EQ(screen.remoteFiles(), "-");
  EXPECT_EQ(screen.toSync(), "-");
  EXPECT_FALSE(screen.syncEnabled());
}

// The page is loaded before the failing prepare(), so the error box has to appear through its
// bindings and not from the state at creation.
TEST_F(LibrarySyncTest, TheScreenShowsCountsAndTheSharedErrorBox) {
  setHost("127.0.0.4");
  QmlLoader loader;
  QObject* page =
      loader.create("import QtQuick\nimport Sorvella\nLibrarySyncScreen { anchors.fill: parent }");
  ASSERT_NE(page, nullptr) << loader.errors().toStdString();
  drainEvents();
  auto* error = qobject_cast<QQuickItem*>(findByName(page, "librarySyncError"));
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->isVisible());
  EXPECT_EQ(findByName(page, "librarySyncHost")->property("text").toString(), "127.0.0.4");
  EXPECT_EQ(findByName(page, "librarySyncCount0")->property("text").toString(), "-");
  EXPECT_TRUE(findByName(page, "librarySyncPrepare")->property("enabled").toBool());
  EXPECT_FALSE(findByName(page, "librarySyncSync")->property("enabled").toBool());
  prepare();
  // Lets the change of state reach the page before its properties are read.
  drainEvents();
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(findByName(error, "errorMessageText")->property("text").toString(),
            "Couldn't connect to host.");
}

}  // namespace
}  // namespace sorvella::test
