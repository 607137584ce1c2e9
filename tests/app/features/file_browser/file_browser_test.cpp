// The file browser on temporary folders (links included), the real catalogue, scanner and play
// queue: listing, filtering, matching files to tracks, playing from a file or a folder, and
// deleting, where a link is removed as a link and never followed.
#include "features/file_browser/file_browser_provider.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>

#include "features/file_browser/file_browser_views.h"
#include "tests/app/providers/scanning/scan_fixture.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/unprivileged.h"

namespace sorvella::test {
namespace {

using file_browser_provider::FileBrowserNotifier;

class FileBrowserTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    makeContainer([] { return std::make_unique<StartingEngine>(); });
    platform::ProviderContainer::setRoot(container.get());
  }
  void TearDown() override {
    held.clear();
    platform::ProviderContainer::setRoot(nullptr);
    ScanTest::TearDown();
  }

  // Watches the folder's notifier (as its page does) and waits for its listing.
  FileBrowserNotifier& open(const QString& folder) {
    auto member = fileBrowserProvider(folder);
    held.push_back(container->listen(member, [](const auto&, const auto&) {}));
    members.push_back(member);
    waitUntil([&] { return container->read(member).hasValue(); });
    return container->notifier(member);
  }
  FileBrowserState stateOf(const QString& folder) {
    return *container->read(fileBrowserProvider(folder)).value();
  }
  static QStringList namesOf(const QList<FileBrowserEntry>& entries) {
    QStringList out;
    for (const FileBrowserEntry& e : entries) out << e.baseName() + (e.isFolder ? "/" : "");
    return out;
  }
  QStringList queuedNames() {
    QStringList out;
    for (const Track& t : container->read(appStateProvider).queue)
      out << QFileInfo(t.path).fileName();
    return out;
  }
  void waitForQueue(qsizetype size) {
    waitUntil([&] { return qsizetype(container->read(appStateProvider).queue.size()) == size; });
  }
  // `n` tracks named t000.flac … below `folder`, scanned into the catalogue.
  void scannedTracks(const QString& folder, int n) {
    for (int i = 0; i < n; ++i)
      quickCopy("bare.flac", QStringLiteral("%1/t%2.flac").arg(folder).arg(i, 3, 10, QChar('0')));
  }

  std::vector<platform::Subscription> held;
  std::vector<std::shared_ptr<const platform::AsyncNotifierProvider<FileBrowserNotifier>>> members;
};

TEST_F(FileBrowserTest, ListsFoldersAudioAndImagesInPathOrderAndFiltersByName) {
  dir.mkdir("music/B");
  for (const char* name : {"a.mp3", "track.mp3", "track.MP3", "Map.jpg", "cover.PNG", "notes.txt",
                           "song.ogg", "voice.opus", "x.m4a", "y.flac"})
    dir.writeFile(QStringLiteral("music/") + name, "x");
  FileBrowserNotifier& browser = open(music);
  const FileBrowserState s = stateOf(music);
  EXPECT_EQ(s.path, music);
  EXPECT_EQ(s.filter, "");
  // Upper case before lower case, folders among the files; ".MP3" and ".txt" are not listed.
  EXPECT_EQ(namesOf(s.files), QStringList({"B/", "Map.jpg", "a.mp3", "cover.PNG", "song.ogg",
                                           "track.mp3", "voice.opus", "x.m4a", "y.flac"}));
  EXPECT_FALSE(s.pathIsRoot());

  browser.updateFilter("MP");
  EXPECT_EQ(namesOf(stateOf(music).filteredFiles()), QStringList({"a.mp3", "track.mp3"}));
  browser.updateFilter("ma");
  EXPECT_EQ(namesOf(stateOf(music).filteredFiles()), QStringList({"Map.jpg"}));
  browser.updateFilter("MP ");  // no trimming
  EXPECT_TRUE(stateOf(music).filteredFiles().isEmpty());

  // The documents directory is the root ("Files"); a folder that cannot be listed is an error.
  FileBrowserState docs;
  docs.path = Paths::mediaRootPath();
  EXPECT_TRUE(docs.pathIsRoot());
  auto missing = fileBrowserProvider(dir.filePath("nowhere"));
  held.push_back(container->listen(missing, [](const auto&, const auto&) {}));
  waitUntil([&] { return container->read(missing).hasError(); });
  EXPECT_FALSE(container->read(missing).hasValue());
}

TEST_F(FileBrowserTest, TappingAFilePlaysFromItToTheEndOfTheFilteredListWithTracksOnly) {
  for (const char* name : {"1.flac", "2.flac", "3.flac", "4.flac", "5.flac"})
    copy("bare.flac", QStringLiteral("music/") + name);
  addLocation(music);
  scanAll();
  // Listed but never in the catalogue.
  dir.writeFile("music/35.ogg", "x");
  FileBrowserNotifier& browser = open(music);

  await(browser.playFromFile(dir.filePath("music/3.flac")));
  waitForQueue(3);
  EXPECT_EQ(queuedNames(), QStringList({"3.flac", "4.flac", "5.flac"}));

  // The filter applies; a file without a track plays from the next one that has one.
  browser.updateFilter("5");
  await(browser.playEntity({dir.filePath("music/35.ogg"), false}));
  waitForQueue(1);
  EXPECT_EQ(queuedNames(), QStringList({"5.flac"}));

  // A file not in the (filtered) list, or without any track after it, changes nothing.
  await(browser.playFromFile(dir.filePath("music/1.flac")));
  browser.updateFilter("ogg");
  await(browser.playFromFile(dir.filePath("music/35.ogg")));
  drainEvents();
  EXPECT_EQ(queuedNames(), QStringList({"5.flac"}));
}

TEST_F(FileBrowserTest, AFolderPlaysItsFirstHundredTracksByPathOrAHundredRandomOnes) {
  scannedTracks("music/many/a", 60);
  scannedTracks("music/many/b", 90);
  addLocation(music);
  scanAll();
  FileBrowserNotifier& browser = open(music);

  await(browser.playEntity({dir.filePath("music/many"), true}, false));
  waitForQueue(100);
  const auto queue = container->read(appStateProvider).queue;
  EXPECT_TRUE(std::is_sorted(queue.begin(), queue.end(),
                             [](const Track& a, const Track& b) { return a.path < b.path; }));
  EXPECT_TRUE(queue.front().path.endsWith("many/a/t000.flac"));
  EXPECT_TRUE(queue.back().path.endsWith("many/b/t039.flac"));

  // Shuffled: 100 distinct tracks of all 150, in another order (1 in 100! to fail).
  await(browser.playDirectory(dir.filePath("music/many"), true));
  waitUntil([&] {
    const auto q = container->read(appStateProvider).queue;
    return q.size() == 100 &&
           !std::is_sorted(q.begin(), q.end(),
                           [](const Track& a, const Track& b) { return a.path < b.path; });
  });
  QSet<QString> distinct;
  for (const Track& t : container->read(appStateProvider).queue) distinct.insert(t.path);
  EXPECT_EQ(distinct.size(), 100);
}

TEST_F(FileBrowserTest, PlayingAFolderDoesNotFollowLinks) {
  scannedTracks("music/album", 3);
  addLocation(music);
  scanAll();
  // A loop back to the library and a link to the album: neither is walked.
  ASSERT_TRUE(QFile::link(music, dir.filePath("music/album/loop")));
  ASSERT_TRUE(QFile::link(dir.filePath("music/album"), dir.filePath("music/elsewhere")));
  FileBrowserNotifier& browser = open(music);

  await(browser.playDirectory(music, false));
  waitForQueue(3);
  EXPECT_EQ(queuedNames(), QStringList({"t000.flac", "t001.flac", "t002.flac"}));
}

TEST_F(FileBrowserTest, DeletingRemovesFromDiskListsAgainAndScansAway) {
  scannedTracks("music/gone", 2);
  copy("bare.flac", "music/stays.flac");
  addLocation(music);
  scanAll();
  ASSERT_EQ(rows().size(), 3u);
  FileBrowserNotifier& browser = open(music);
  browser.updateFilter("o");

  await(browser.deleteEntity({dir.filePath("music/gone"), true}));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("music/gone")));
  EXPECT_EQ(namesOf(stateOf(music).files), QStringList({"stays.flac"}));
  EXPECT_EQ(stateOf(music).filter, "o");  // the filter stays through the new listing
  waitUntil([&] { return rows().size() == 1u; }, std::chrono::seconds(30));
  EXPECT_TRUE(rows().front().path.endsWith("stays.flac"));
}

// A link, to a folder or to a file, outside the library: deleting it takes the link away and
// leaves everything it points at.
TEST_F(FileBrowserTest, DeletingALinkUnlinksItAndNeverEmptiesItsTarget) {
  const QString outside = dir.mkdir("outside");
  dir.writeFile("outside/keep.mp3", "x");
  dir.writeFile("outside/deeper/keep.flac", "x");
  const QString folderLink = dir.filePath("music/linked");
  const QString fileLink = dir.filePath("music/one.mp3");
  const QString inner = dir.mkdir("music/real");
  const QString innerLink = dir.filePath("music/real/to-outside");
  ASSERT_TRUE(QFile::link(outside, folderLink));
  ASSERT_TRUE(QFile::link(dir.filePath("outside/keep.mp3"), fileLink));
  ASSERT_TRUE(QFile::link(outside, innerLink));
  FileBrowserNotifier& browser = open(music);
  // A link to a folder opens like a folder.
  EXPECT_EQ(namesOf(stateOf(music).files), QStringList({"linked/", "one.mp3", "real/"}));

  for (const auto& [path, isFolder] :
       {std::pair{folderLink, true}, std::pair{fileLink, false}, std::pair{inner, true}}) {
    SCOPED_TRACE(path.toStdString());
    await(browser.deleteEntity({path, isFolder}));
    EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
  }
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("outside/keep.mp3")));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("outside/deeper/keep.flac")));
  EXPECT_TRUE(stateOf(music).files.isEmpty());
}

// A file in a folder the user may not write: the delete fails, the file and the listing stay,
// and no scan starts.
TEST_F(FileBrowserTest, AFailedDeleteFailsKeepsTheListingAndScansNothing) {
  if (rerunUnprivileged()) return;
  copy("bare.flac", "music/locked/a.flac");
  addLocation(music);
  scanAll();
  const QString locked = dir.filePath("music/locked");
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
  FileBrowserNotifier& browser = open(locked);
  const auto states = recordStates();
  EXPECT_ANY_THROW(await(browser.deleteEntity({dir.filePath("music/locked/a.flac"), false})));
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("music/locked/a.flac")));
  EXPECT_EQ(namesOf(stateOf(locked).files), QStringList({"a.flac"}));
  drainEvents();
  EXPECT_TRUE(states->isEmpty());
}

TEST_F(FileBrowserTest, MatchingIsByStoredPathThroughOneHash) {
  std::vector<Track> tracks;
  for (int i = 0; i < 5; ++i) {
    Track t;
    t.id = i + 1;
    t.location = MediaLocation::external;
    t.path = QStringLiteral("/lib/%1.flac").arg(4 - i);
    tracks.push_back(t);
  }
  Track duplicate = tracks[0];
  duplicate.id = 99;
  tracks.push_back(duplicate);
  const TrackMap map = TrackMap::of(tracks);
  const auto found = file_browser::mapFilesToTracks(
      {"/lib/0.flac", "/lib/4.flac", "/lib/missing.flac", "/lib/2.flac"}, map);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].path, "/lib/0.flac");
  EXPECT_EQ(found[1].path, "/lib/2.flac");
  EXPECT_EQ(found[2].path, "/lib/4.flac");
  EXPECT_EQ(found[2].id, 1);  // the first track stored at the path
}

// The screens: one library folder is the whole page; a tap on an image or folder asks for a
// page, on an audio file it plays.
TEST_F(FileBrowserTest, TheRootViewWithOneLocationIsThatFolderAndRowsAct) {
  copy("bare.flac", "music/song.flac");
  dir.writeFile("music/cover.jpg", "x");
  dir.mkdir("music/sub");
  addLocation(music);
  scanAll();

  QmlLoader loader;
  QObject* root = loader.create(
      "import QtQuick\nimport Sorvella\nFileBrowserRootView { anchors.fill: parent }");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  waitUntil([&] { return findByName(root, "fileBrowser") != nullptr; });
  QObject* page = findByName(root, "fileBrowser");
  EXPECT_EQ(page->property("title").toString(), "music");
  EXPECT_FALSE(qobject_cast<QQuickItem*>(findByName(root, "fileBrowserRoots"))->isVisible());

  auto* state = page->findChild<FileBrowserFolderState*>();
  ASSERT_NE(state, nullptr);
  waitUntil([&] { return state->entries()->rowCount() == 3; });
  EXPECT_EQ(state->tap(0), "image");   // cover.jpg
  EXPECT_EQ(state->tap(1), "");        // song.flac plays
  EXPECT_EQ(state->tap(2), "folder");  // sub
  waitForQueue(1);
  EXPECT_EQ(queuedNames(), QStringList({"song.flac"}));

  // A second location: the list of roots, titled "Files".
  addLocation(dir.mkdir("more"));
  waitUntil([&] {
    auto* roots = qobject_cast<QQuickItem*>(findByName(root, "fileBrowserRoots"));
    return roots && roots->isVisible();
  });
}

}  // namespace
}  // namespace sorvella::test
