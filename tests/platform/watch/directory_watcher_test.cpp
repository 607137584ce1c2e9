// The watcher against the real kernel, in temporary folders, with short ticks.
#include "platform/watch/directory_watcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::platform {
// googletest finds this through the event's own namespace, so it has to be defined there. Failed
// comparisons then show readable events instead of raw bytes.
void PrintTo(const FileSystemEvent& event, std::ostream* os) {
  *os << describe(event).toStdString();
}
}  // namespace sorvella::platform

namespace {

using namespace std::chrono_literals;
using sorvella::platform::DirectoryWatcher;
using sorvella::platform::FileSystemEvent;
using sorvella::test::TempDir;
using sorvella::test::waitUntil;

constexpr auto kTick = 30ms;
// Used both to name the sentinel files and to filter out their events, so a test must not name its
// own files this way.
const QString kSentinelPrefix = QStringLiteral("/.sentinel-");

// Makes missing parent folders too, which can give create events of their own in a watched tree.
// The file is closed on return, so its content change is complete by then. A failed ASSERT leaves
// only this helper, not the test.
void writeFile(const QString& path, const QByteArray& content = "data") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(content);
}

void appendTo(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("more");
}

// The system call replaces an existing target, which QFile::rename refuses to do.
void rename(const QString& from, const QString& to) {
  ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0)
      << from.toStdString() << " -> " << to.toStdString();
}

// Records everything one watcher emits.
struct Recorder {
  // The same events twice: grouped as they arrived, for tests about batching, and in one flat list
  // for the others.
  QList<QList<FileSystemEvent>> batches;
  QList<FileSystemEvent> events;
  QList<std::pair<QString, QString>> failures;
  int overflows = 0;
  int rootLost = 0;
  bool offThread = false;

  // Call this before start(), so that nothing is missed. The connections hold this recorder, so it
  // must outlive the watcher.
  void attach(DirectoryWatcher* watcher) {
    QObject::connect(watcher, &DirectoryWatcher::eventsReady, [this](const auto& batch) {
      // The lambda has no receiver object, so it runs in whichever thread emits, and this
      // comparison can notice a wrong one.
      offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
      batches.push_back(batch);
      events.append(batch);
    });
    QObject::connect(watcher, &DirectoryWatcher::overflowed, [this] { ++overflows; });
    QObject::connect(watcher, &DirectoryWatcher::watchFailed,
                     [this](const QString& path, const QString& reason) {
                       failures.push_back({path, reason});
                     });
    QObject::connect(watcher, &DirectoryWatcher::rootLost, [this] { ++rootLost; });
  }

  bool has(const FileSystemEvent& event) const { return events.contains(event); }
  bool mentions(const QString& text) const {
    for (const auto& e : events) {
      if (e.path.contains(text) || e.destination.value_or(QString()).contains(text)) return true;
    }
    return false;
  }
  // Everything but the sentinels' own events.
  QList<FileSystemEvent> withoutSentinels() const {
    QList<FileSystemEvent> out;
    for (const auto& e : events) {
      if (!e.path.contains(kSentinelPrefix)) out.push_back(e);
    }
    return out;
  }
};

// Gives each test a root to watch and a folder beside it that is not watched. Both lie in the same
// temporary folder, so a rename can move things across the border of the watched tree.
class DirectoryWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp.mkdir("lib");
    outside = tmp.mkdir("outside");
  }

  std::unique_ptr<DirectoryWatcher> watch(const QString& folder, Recorder& recorder,
                                          std::chrono::milliseconds tick = kTick) {
    auto watcher = std::make_unique<DirectoryWatcher>(folder, tick);
    recorder.attach(watcher.get());
    EXPECT_TRUE(watcher->start()) << watcher->errorString().toStdString();
    // Changes made before the first walk has finished could be found by the walk instead of
    // reported as events, so tests start only after it.
    waitUntil([&] { return watcher->isReady(); });
    return watcher;
  }
  void startWatching(std::chrono::milliseconds tick = kTick) { watcher = watch(root, rec, tick); }

  // Writes a new file in the root and waits for its create: the kernel reports in order, so
  // everything done before has been delivered by then.
  void settle() {
    // The counter gives each sentinel a new name. With a reused name an earlier create would
    // already satisfy the wait below.
    const QString sentinel = root + kSentinelPrefix + QString::number(sentinels++);
    writeFile(sentinel);
    waitUntil([&] { return rec.has(FileSystemEvent::create(sentinel, false)); });
  }

  QString at(const QString& name) const { return root + u'/' + name; }

  TempDir tmp;
  QString root;
  QString outside;
  Recorder rec;
  // Declared after rec and so destroyed before it, since its connections write into rec.
  std::unique_ptr<DirectoryWatcher> watcher;
  int sentinels = 0;
};

// One change, from a prepared tree, and exactly the events it must give.
struct Case {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  // Runs before the watcher starts, so what it does must not show up in the events; null when the
  // root may start empty.
  std::function<void(const QString& root, const QString& outside)> setup;
  std::function<void(const QString& root, const QString& outside)> act;
  std::function<QList<FileSystemEvent>(const QString& root)> expected;
};

class DirectoryWatcherCase : public DirectoryWatcherTest,
                             public ::testing::WithParamInterface<Case> {};

TEST_P(DirectoryWatcherCase, ReportsExactlyTheChange) {
  const Case& c = GetParam();
  if (c.setup) c.setup(root, outside);
  startWatching();
  c.act(root, outside);
  settle();
  // Compares the whole list in order, so an extra, missing or misplaced event fails the case.
  EXPECT_EQ(rec.withoutSentinels(), c.expected(root));
  EXPECT_FALSE(rec.offThread);
  EXPECT_TRUE(rec.failures.isEmpty());
}

using E = FileSystemEvent;

// What a new file written in one go gives: its create, then its content change.
QList<FileSystemEvent> newFile(const QString& path) {
  // The first flag tells whether the path is a folder. The second, on a modify, is true for
  // changed content and false for changed attributes alone.
  return {E::create(path, false), E::modify(path, false, true)};
}

// Each case runs on a fresh tree, so the paths can repeat.
const Case kCases[] = {
    {"CreateFile", nullptr, [](auto& r, auto&) { writeFile(r + "/a.flac"); },
     [](auto& r) { return newFile(r + "/a.flac"); }},
    {"WriteExistingFile", [](auto& r, auto&) { writeFile(r + "/a.flac"); },
     [](auto& r, auto&) { appendTo(r + "/a.flac"); },
     [](auto& r) { return QList{E::modify(r + "/a.flac", false, true)}; }},
    {"OpenForWritingWithoutWriting", [](auto& r, auto&) { writeFile(r + "/a.flac"); },
     [](auto& r, auto&) {
       // As a tag reader that opens files read-write does.
       const int fd = ::open(QFile::encodeName(r + "/a.flac").constData(), O_RDWR);
       // On closing, the kernel reports a file that was open for writing even if nothing was
       // written. The watcher has to tell that apart from a real content change.
       ASSERT_GE(fd, 0);
       char byte;
       ASSERT_EQ(::read(fd, &byte, 1), 1);
       ::close(fd);
     },
     [](auto&) { return QList<FileSystemEvent>{}; }},
    {"RenamedWhileBeingWritten", [](auto& r, auto&) { writeFile(r + "/a.flac"); },
     [](auto& r, auto&) {
       const int fd = ::open(QFile::encodeName(r + "/a.flac").constData(), O_WRONLY | O_APPEND);
       ASSERT_GE(fd, 0);
       // The write happens under the old name and the close under the new one, so the two halves
       // of the content change straddle the rename.
       ASSERT_EQ(::write(fd, "x", 1), 1);
       rename(r + "/a.flac", r + "/b.flac");
       ::close(fd);
     },
     [](auto& r) {
       // One content change, after the move and under the new name; nothing is reported for the
       // old name but the move.
       return QList{E::move(r + "/a.flac", r + "/b.flac", false),
                    E::modify(r + "/b.flac", false, true)};
     }},
    {"ChangeAttributesOnly", [](auto& r, auto&) { writeFile(r + "/a.flac"); },
     [](auto& r, auto&) {
       // Changes the mode and leaves the content alone, so the content flag of the one modify is
       // false.
       QFile::setPermissions(r + "/a.flac", QFile::ReadOwner | QFile::WriteOwner);
     },
     [](auto& r) { return QList{E::modify(r + "/a.flac", false, false)}; }},
    {"DeleteFile", [](auto& r, auto&) { writeFile(r + "/a.flac"); },
     [](auto& r, auto&) { QFile::remove(r + "/a.flac"); },
     [](auto& r) { return QList{E::remove(r + "/a.flac", false)}; }},
    {"RenameFile", [](auto& r, auto&) { writeFile(r + "/a.flac"); },
     [](auto& r, auto&) { rename(r + "/a.flac", r + "/b.flac"); },
     [](auto& r) { return QList{E::move(r + "/a.flac", r + "/b.flac", false)}; }},
    {"RenameFileOverAnother",
     [](auto& r, auto&) {
       writeFile(r + "/a.flac");
       // The replaced file gets no remove of its own: the single move has to tell the whole story.
       writeFile(r + "/b.flac");
     },
     [](auto& r, auto&) { rename(r + "/a.flac", r + "/b.flac"); },
     [](auto& r) { return QList{E::move(r + "/a.flac", r + "/b.flac", false)}; }},
    {"MoveFileIntoSubfolder",
     [](auto& r, auto&) {
       writeFile(r + "/a.flac");
       // The subfolder exists before the start and is watched by itself, so the two halves of the
       // move come from different folders and must be joined into one event.
       QDir().mkpath(r + "/sub");
     },
     [](auto& r, auto&) { rename(r + "/a.flac", r + "/sub/a.flac"); },
     [](auto& r) { return QList{E::move(r + "/a.flac", r + "/sub/a.flac", false)}; }},
    {"MoveFileIn", [](auto&, auto& o) { writeFile(o + "/x.flac"); },
     [](auto& r, auto& o) { rename(o + "/x.flac", r + "/x.flac"); },
     [](auto& r) { return QList{E::create(r + "/x.flac", false)}; }},
    {"MoveFileOut", [](auto& r, auto&) { writeFile(r + "/x.flac"); },
     [](auto& r, auto& o) { rename(r + "/x.flac", o + "/x.flac"); },
     [](auto& r) { return QList{E::remove(r + "/x.flac", false)}; }},
    {"RenameFolder", [](auto& r, auto&) { writeFile(r + "/Album/t.flac"); },
     [](auto& r, auto&) { rename(r + "/Album", r + "/Album (Deluxe)"); },
     [](auto& r) { return QList{E::move(r + "/Album", r + "/Album (Deluxe)", true)}; }},
    {"MoveFolderIn", [](auto&, auto& o) { writeFile(o + "/Album/t.flac"); },
     [](auto& r, auto& o) { rename(o + "/Album", r + "/Album"); },
     [](auto& r) { return QList{E::create(r + "/Album", true)}; }},
    {"MoveFolderOut", [](auto& r, auto&) { writeFile(r + "/Album/t.flac"); },
     [](auto& r, auto& o) { rename(r + "/Album", o + "/Album"); },
     [](auto& r) { return QList{E::remove(r + "/Album", true)}; }},
    {"DeleteFolder", [](auto& r, auto&) { writeFile(r + "/Album/t.flac"); },
     [](auto& r, auto&) { QDir(r + "/Album").removeRecursively(); },
     [](auto& r) {
       // What the folder held goes first. The folder's own removal is reported once.
       return QList{E::remove(r + "/Album/t.flac", false), E::remove(r + "/Album", true)};
     }},
    {"CreateFolder", nullptr, [](auto& r, auto&) { QDir().mkpath(r + "/sub"); },
     [](auto& r) { return QList{E::create(r + "/sub", true)}; }},
    {"WriteDeepInTreeWatchedAtStart", [](auto& r, auto&) { QDir().mkpath(r + "/a/b/c"); },
     [](auto& r, auto&) { writeFile(r + "/a/b/c/x.flac"); },
     [](auto& r) { return newFile(r + "/a/b/c/x.flac"); }},
    {"NamesWithOddCharacters", nullptr,
     [](auto& r, auto&) { writeFile(r + "/it's \"$(x)\" -n é\t.flac"); },
     [](auto& r) {
       // The name holds quotes, a dollar sign, a letter outside ASCII and a tab, and must come
       // back unchanged.
       const QString p = r + "/it's \"$(x)\" -n é\t.flac";
       return newFile(p);
     }},
};

// Uses the case's name instead of its index, so a failure names the change that went wrong.
INSTANTIATE_TEST_SUITE_P(Changes, DirectoryWatcherCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder renamed, and its subfolder's changes then reported under the new name: also for
// names outside ASCII, whose paths the watcher keeps as UTF-8.
struct RenamedFolder {
  const char* name;
  const char* from;
  const char* to;
};

class RenamedFolderTest : public DirectoryWatcherTest,
                          public ::testing::WithParamInterface<RenamedFolder> {};

// The subfolder is not touched by the rename itself, but the path kept for it has to change as
// well. That is why a file is written in it afterwards.
TEST_P(RenamedFolderTest, IsFollowed) {
  const QString from = QString::fromUtf8(GetParam().from), to = QString::fromUtf8(GetParam().to);
  writeFile(at(from + "/t.flac"));
  QDir().mkpath(at(from + "/Disc 1"));
  startWatching();
  rename(at(from), at(to));
  // Lets the watcher handle the rename before anything happens under the new name.
  settle();
  writeFile(at(to + "/Disc 1/new.flac"));
  rename(at(to + "/t.flac"), at(to + "/u.flac"));
  settle();
  // The folder's move stands for all it holds: neither the track nor the subfolder gets an event
  // of its own for it.
  EXPECT_EQ(rec.withoutSentinels(),
            (QList{E::move(at(from), at(to), true), E::create(at(to + "/Disc 1/new.flac"), false),
                   E::modify(at(to + "/Disc 1/new.flac"), false, true),
                   E::move(at(to + "/t.flac"), at(to + "/u.flac"), false)}));
}

INSTANTIATE_TEST_SUITE_P(Names, RenamedFolderTest,
                         ::testing::Values(RenamedFolder{"Plain", "Album", "Renamed"},
                                           RenamedFolder{"BeyondAscii", "Café Åsa",
                                                         "東京 – Live 🎵"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A kernel watch belongs to the folder and not to its path, so it goes along when the folder
// moves. Unless the watches of Album and of its subfolder are dropped, the later writes would
// still be reported.
TEST_F(DirectoryWatcherTest, FolderMovedOutIsNoLongerWatched) {
  writeFile(at("Album/Disc 1/t.flac"));
  startWatching();
  rename(at("Album"), outside + "/Album");
  // The move is handled first here; the next test leaves out this step.
  settle();
  writeFile(outside + "/Album/later.flac");
  writeFile(outside + "/Album/Disc 1/later.flac");
  settle();
  EXPECT_EQ(rec.withoutSentinels(), QList{E::remove(at("Album"), true)});
}

TEST_F(DirectoryWatcherTest, ChangesInAFolderJustMovedOutAreNotReported) {
  writeFile(at("Album/t.flac"));
  startWatching();
  // Queued right behind the move, before the watcher has read any of it.
  rename(at("Album"), outside + "/Album");
  // Album is still watched at this point, so the kernel queues events for these changes too. They
  // must be dropped once the move out has been read.
  writeFile(outside + "/Album/later.flac");
  QFile::remove(outside + "/Album/t.flac");
  settle();
  EXPECT_EQ(rec.withoutSentinels(), QList{E::remove(at("Album"), true)});
}

// Only the top folder's create is reported and not the track that came along inside, yet the
// subfolder must be watched afterwards.
TEST_F(DirectoryWatcherTest, FolderMovedInIsWatched) {
  writeFile(outside + "/Album/Disc 1/t.flac");
  startWatching();
  rename(outside + "/Album", at("Album"));
  settle();
  writeFile(at("Album/Disc 1/new.flac"));
  settle();
  EXPECT_EQ(rec.withoutSentinels(),
            QList{E::create(at("Album"), true)} + newFile(at("Album/Disc 1/new.flac")));
}

TEST_F(DirectoryWatcherTest, NewSubfolderThenFileInside) {
  startWatching();
  QDir().mkpath(at("New"));
  // Waiting here separates this from the next test: the folder is known to the watcher before
  // anything is put in it.
  waitUntil([&] { return rec.has(E::create(at("New"), true)); });
  writeFile(at("New/f.flac"));
  settle();
  EXPECT_EQ(rec.withoutSentinels(), QList{E::create(at("New"), true)} + newFile(at("New/f.flac")));
}

TEST_F(DirectoryWatcherTest, NewTreeFilledBeforeItsWatchIsReportedOnce) {
  startWatching();
  // All of this happens before the watcher reads a single event, so only the top folder's
  // create comes from the kernel; the rest must come from listing the new folders.
  QDir().mkpath(at("Copy/CD1"));
  QDir().mkpath(at("Copy/CD2/Bonus"));
  writeFile(at("Copy/cover.jpg"));
  writeFile(at("Copy/CD1/01.flac"));
  writeFile(at("Copy/CD1/02.flac"));
  writeFile(at("Copy/CD2/Bonus/03.flac"));
  // Lets the new folders be listed and watched before one more file is written deep inside them.
  settle();
  writeFile(at("Copy/CD2/Bonus/later.flac"));
  settle();

  const QList<FileSystemEvent> events = rec.withoutSentinels();
  // A file made around the time its folder is listed can turn up both in the listing and as a
  // kernel event, so each create is counted and must come exactly once. The order between separate
  // branches is left open.
  const QList<FileSystemEvent> expectedOnce{E::create(at("Copy"), true),
                                            E::create(at("Copy/CD1"), true),
                                            E::create(at("Copy/CD2"), true),
                                            E::create(at("Copy/CD2/Bonus"), true),
                                            E::create(at("Copy/cover.jpg"), false),
                                            E::create(at("Copy/CD1/01.flac"), false),
                                            E::create(at("Copy/CD1/02.flac"), false),
                                            E::create(at("Copy/CD2/Bonus/03.flac"), false),
                                            E::create(at("Copy/CD2/Bonus/later.flac"), false)};
  for (const auto& e : expectedOnce) EXPECT_EQ(events.count(e), 1) << describe(e).toStdString();
  // A folder's create comes before the creates of what it holds.
  EXPECT_LT(events.indexOf(E::create(at("Copy/CD2"), true)),
            events.indexOf(E::create(at("Copy/CD2/Bonus"), true)));
  EXPECT_LT(events.indexOf(E::create(at("Copy/CD2/Bonus"), true)),
            events.indexOf(E::create(at("Copy/CD2/Bonus/03.flac"), false)));
  // Written after the tree was known, so its content change has to be reported as well.
  EXPECT_TRUE(rec.has(E::modify(at("Copy/CD2/Bonus/later.flac"), false, true)));
}

TEST_F(DirectoryWatcherTest, BurstArrivesAsOneBatchInOrder) {
  // The tick has to be long enough for the fifty writes to fall into one of them.
  startWatching(300ms);
  QList<FileSystemEvent> expected;
  for (int i = 0; i < 50; ++i) {
    // Pads the number to two digits, so 7 gives burst/07.flac.
    const QString path = at(QStringLiteral("burst/%1.flac").arg(i, 2, 10, QChar(u'0')));
    if (i == 0) {
      // The folder is made and reported first, then the recorder is emptied. The single batch
      // checked below therefore holds the files' events and nothing about the folder.
      QDir().mkpath(at("burst"));
      waitUntil([&] { return rec.has(E::create(at("burst"), true)); });
      rec.batches.clear();
      rec.events.clear();
    }
    writeFile(path);
    expected << E::create(path, false) << E::modify(path, false, true);
  }
  // No settle() here, because its sentinel would put more events into the batch.
  waitUntil([&] { return !rec.batches.isEmpty(); });
  ASSERT_EQ(rec.batches.size(), 1);
  EXPECT_EQ(rec.batches.front(), expected);
}

TEST_F(DirectoryWatcherTest, EveryBatchHoldsEvents) {
  startWatching(10ms);
  writeFile(at("a.flac"));
  settle();
  // Several quiet ticks go by while waiting for a later change.
  QElapsedTimer quiet;
  quiet.start();
  // With a tick of 10 ms, about ten ticks pass with nothing to report, and none of them may emit
  // an empty batch.
  waitUntil([&] { return quiet.elapsed() > 100; });
  writeFile(at("b.flac"));
  settle();
  for (const auto& batch : rec.batches) EXPECT_FALSE(batch.isEmpty());
}

TEST_F(DirectoryWatcherTest, LinksAreNotFollowed) {
  QDir().mkpath(at("a"));
  writeFile(outside + "/elsewhere.flac");
  // One link points to its own folder, one to the parent and one out of the tree. Following the
  // first two would walk in circles.
  ASSERT_EQ(::symlink(".", QFile::encodeName(at("self")).constData()), 0);
  ASSERT_EQ(::symlink("..", QFile::encodeName(at("a/up")).constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                      QFile::encodeName(at("a/outside")).constData()),
            0);
  startWatching();
  EXPECT_TRUE(rec.failures.isEmpty());
  // Would be seen if the link to the outside folder had been followed.
  writeFile(outside + "/new.flac");
  writeFile(at("a/x.flac"));
  settle();
  EXPECT_EQ(rec.withoutSentinels(), newFile(at("a/x.flac")));
}

TEST_F(DirectoryWatcherTest, FolderThatCannotBeWatchedIsReportedAndTheRestIsWatched) {
  // A chain of folders whose full path grows past what the kernel takes as a path name.
  QDir().mkpath(at("deep"));
  int dir = ::open(QFile::encodeName(at("deep")).constData(), O_DIRECTORY | O_RDONLY);
  ASSERT_GE(dir, 0);
  // Each level adds 201 bytes with its slash, so 25 levels make more than 5000 bytes, past the
  // kernel's limit of 4096 for a path.
  const QByteArray name(200, 'd');
  for (int i = 0; i < 25; ++i) {
    // Works from the open parent folder with just the new name, so no single call needs the long
    // path.
    ASSERT_EQ(::mkdirat(dir, name.constData(), 0755), 0);
    const int next = ::openat(dir, name.constData(), O_DIRECTORY | O_RDONLY);
    ::close(dir);
    ASSERT_GE(next, 0);
    dir = next;
  }
  ::close(dir);
  writeFile(at("other/ok.flac"));

  startWatching();
  waitUntil([&] { return !rec.failures.isEmpty(); });
  // The folders below the failing one do not add failures of their own.
  ASSERT_EQ(rec.failures.size(), 1);
  EXPECT_TRUE(rec.failures.front().first.startsWith(at("deep/") + name));
  // The failure comes only near the limit, so the levels above it were accepted.
  EXPECT_GT(rec.failures.front().first.toUtf8().size(), 4000);
  EXPECT_FALSE(rec.failures.front().second.isEmpty());

  appendTo(at("other/ok.flac"));
  settle();
  EXPECT_TRUE(rec.has(E::modify(at("other/ok.flac"), false, true)));
  // Stops watching before the tree is taken away below.
  watcher.reset();
  // Too deep for QDir to remove.
  QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), at("deep")});
}

// A root that holds far more folders than a library (a whole file system) is watched up to the
// watcher's bound, not up to the kernel's limit for every program of the user; what lies past
// the bound is reported.
TEST_F(DirectoryWatcherTest, FoldersPastTheBoundAreReportedAndLeftUnwatched) {
  EXPECT_GT(DirectoryWatcher::defaultMaxWatches(), 10'000);
  // Five folders and the root make six, two more than the bound set below, and one of them is
  // nested.
  const QStringList folders = {"a", "a/b", "c", "d", "e"};
  for (const QString& f : folders) QDir().mkpath(at(f));
  auto bounded = std::make_unique<DirectoryWatcher>(root, kTick);
  // Set between construction and start, which is why the test does not use startWatching().
  bounded->setMaxWatches(4);
  rec.attach(bounded.get());
  ASSERT_TRUE(bounded->start());
  waitUntil([&] { return bounded->isReady() && !rec.failures.isEmpty(); });
  watcher = std::move(bounded);
  // Two folders stay unwatched, but the first walk reports the bound only once.
  ASSERT_EQ(rec.failures.size(), 1);
  EXPECT_TRUE(rec.failures.front().second.contains("more than 4 folders"))
      << rec.failures.front().second.toStdString();

  // The root and three folders are watched: a file written in each of those is seen.
  for (const QString& f : folders) writeFile(at(f + "/x.flac"));
  settle();
  // Which folders get the three places depends on the order of the walk, so the test counts them
  // instead of naming them.
  int seen = 0;
  for (const QString& f : folders)
    seen += rec.has(FileSystemEvent::create(at(f + "/x.flac"), false));
  EXPECT_EQ(seen, 3);

  // A folder made later finds the bound reached too.
  QDir().mkpath(at("late"));
  settle();
  // The new folder itself is reported as a create, but it cannot be watched and so gives a second
  // failure with its own path.
  waitUntil([&] { return rec.failures.size() == 2; });
  EXPECT_EQ(rec.failures.back().first, at("late"));
}

// A missing path and a plain file are both refused by start() itself, with the path in the error
// text.
TEST_F(DirectoryWatcherTest, RootThatCannotBeWatchedFailsToStart) {
  writeFile(at("file.flac"));
  for (const QString& bad : {at("missing"), at("file.flac")}) {
    DirectoryWatcher w(bad, kTick);
    EXPECT_FALSE(w.start()) << bad.toStdString();
    EXPECT_TRUE(w.errorString().contains(bad)) << w.errorString().toStdString();
    EXPECT_FALSE(w.isWatching());
  }
}

TEST_F(DirectoryWatcherTest, TrailingSeparatorsAreDropped) {
  writeFile(at("a.flac"));
  // The extra slashes must not end up in the reported paths, which are compared with a single
  // separator.
  watcher = watch(root + "//", rec);
  QFile::remove(at("a.flac"));
  settle();
  EXPECT_EQ(rec.withoutSentinels(), QList{E::remove(at("a.flac"), false)});
}

TEST_F(DirectoryWatcherTest, LosingTheRootIsReportedAfterItsEvents) {
  writeFile(at("a.flac"));
  startWatching(10s);  // the root's loss must deliver without waiting for a tick
  QList<QString> order;
  QObject::connect(watcher.get(), &DirectoryWatcher::eventsReady, [&] { order << "events"; });
  QObject::connect(watcher.get(), &DirectoryWatcher::rootLost, [&] { order << "lost"; });
  ASSERT_TRUE(QDir(root).removeRecursively());
  waitUntil([&] { return rec.rootLost == 1; });
  // The pending events go out in one batch before the loss is told, so a listener that gives up on
  // rootLost has already had them.
  EXPECT_EQ(order, (QList<QString>{"events", "lost"}));
  EXPECT_TRUE(rec.has(E::remove(at("a.flac"), false)));
  EXPECT_FALSE(watcher->isWatching());
}

// Neither watcher sees both halves of the rename, so one reports a remove and the other a create
// instead of a move.
TEST_F(DirectoryWatcherTest, EachRootHasItsOwnWatcher) {
  const QString second = tmp.mkdir("lib2");
  writeFile(at("a.flac"));
  startWatching();
  Recorder other;
  auto otherWatcher = watch(second, other);
  rename(at("a.flac"), second + "/a.flac");
  settle();
  // settle() writes its sentinel in the first root and says nothing about the second watcher,
  // which is awaited separately.
  waitUntil([&] { return !other.events.isEmpty(); });
  EXPECT_EQ(rec.withoutSentinels(), QList{E::remove(at("a.flac"), false)});
  EXPECT_EQ(other.events, QList{E::create(second + "/a.flac", false)});
}

TEST_F(DirectoryWatcherTest, OverflowIsReportedAndWatchingGoesOn) {
  QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
  ASSERT_TRUE(limitFile.open(QIODevice::ReadOnly));
  const int limit = limitFile.readAll().trimmed().toInt();
  // Filling the queue costs one write for every two events, so a very large limit would take too
  // long.
  if (limit <= 0 || limit > 200000) GTEST_SKIP() << "queue limit " << limit << " too big to fill";

  writeFile(at("a.flac"));
  writeFile(at("b.flac"));
  startWatching();
  // Alternate between two files: the kernel folds an event into an identical previous one.
  // Each round queues four events (written and closed, twice).
  const QByteArray a = QFile::encodeName(at("a.flac"));
  const QByteArray b = QFile::encodeName(at("b.flac"));
  // Four events a round and 100 rounds on top: a limit of 16384 gives 4196 rounds and 16784
  // events, 400 more than fit.
  for (int i = 0; i < limit / 4 + 100; ++i) {
    for (const QByteArray* path : {&a, &b}) {
      const int fd = ::open(path->constData(), O_WRONLY | O_APPEND);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, "x", 1), 1);
      ::close(fd);
    }
  }
  // Made while the queue is full: its create is lost, so only the re-walk can watch it.
  QDir().mkpath(at("late"));
  waitUntil([&] { return rec.overflows == 1; });
  // What was queued before the overflow is still delivered.
  EXPECT_FALSE(rec.events.isEmpty());

  // This write is seen only if the folder made during the overflow has been found and watched
  // since.
  writeFile(at("late/x.flac"));
  settle();
  EXPECT_TRUE(rec.has(E::create(at("late/x.flac"), false)));
  EXPECT_EQ(rec.overflows, 1);
}

TEST_F(DirectoryWatcherTest, StoppingDuringTheFirstWalkIsSafe) {
  // 600 folders give the first walk enough work to be still under way when the watcher is
  // destroyed.
  for (int i = 0; i < 300; ++i) QDir().mkpath(at(QStringLiteral("f%1/g").arg(i)));
  for (int round = 0; round < 5; ++round) {
    Recorder r;
    auto w = std::make_unique<DirectoryWatcher>(root, kTick);
    r.attach(w.get());
    ASSERT_TRUE(w->start());
    w.reset();
    // Runs whatever the stopped watcher may have left in the event queue; none of it may reach the
    // recorder.
    sorvella::test::drainEvents();
    EXPECT_TRUE(r.events.isEmpty());
  }
  // After five aborted starts a new watcher on the same root must still cover the whole tree, here
  // checked in a nested folder.
  startWatching();
  writeFile(at("f299/g/x.flac"));
  settle();
  EXPECT_TRUE(rec.has(E::create(at("f299/g/x.flac"), false)));
}

}  // namespace
