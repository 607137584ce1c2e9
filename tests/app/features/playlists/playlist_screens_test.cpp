// The collection screens offscreen over a real catalogue file, the choosers played by a
// stand-in `zenity` on PATH that records its arguments and prints the answer the test gives it.
#include "tests/app/providers/catalogue_fixture.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "features/playlists/playlist_views.h"
#include "providers/playlists.h"
#include "providers/track_art.h"
#include "tests/harness/qml_loader.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// Runs the list of playlists and the page of a single playlist from QML text, presses their
// controls by object name, and checks the outcome in the provider's map, the page state, the
// database, the drawn items and the written files. The first fixture puts this script in front of
// PATH, inserts two tracks and makes the container the root one before anything is loaded. A test
// that needs a file chooser calls answer() first, then presses the button, then waits for the
// result, since loading and storing finish later. The second fixture adds one playlist with both
// tracks and opens its page.
constexpr char kStandIn[] = R"sh(#!/bin/sh
: > "$STANDIN_ARGS"
for a in "$@"; do printf '%s\n' "$a" >> "$STANDIN_ARGS"; done
cat "$STANDIN_OUTPUT"
exit "$(cat "$STANDIN_EXIT")"
)sh";

// PATH belongs to the whole process, so it is saved here and put back in TearDown.
class PlaylistScreensTest : public CatalogueProvidersTest {
 protected:
  void SetUp() override {
    CatalogueProvidersTest::SetUp();
    savedPath_ = qgetenv("PATH");
    const QString bin = dir.filePath("bin");
    QDir().mkpath(bin);
    QFile script(bin + "/zenity");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(kStandIn);
    script.close();
    // The script is found through PATH and run as a program, which needs the execute bit; writing
    // the file does not set it.
    QFile::setPermissions(bin + "/zenity", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Our folder comes first so that this zenity wins over an installed one. The old PATH stays
    // behind it because the script itself calls cat.
    qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath_);
    qputenv("STANDIN_ARGS", QFile::encodeName(dir.filePath("args")));
    qputenv("STANDIN_OUTPUT", QFile::encodeName(dir.filePath("output")));
    qputenv("STANDIN_EXIT", QFile::encodeName(dir.filePath("exit")));
    // Until a test says otherwise, a chooser prints nothing and exits with 1, as when the user
    // cancels.
    answer({}, 1);
    // Only rows are made for these two songs; ExportWritesTheChosenFileAndSaysWhere counts on the
    // audio files being absent from the disk.
    t1 = insertTrack("Blue", "Joni", "All I Want", dir.filePath("music/01 All I Want.mp3"));
    t2 = insertTrack("Blue", "Joni", "My Old Man", dir.filePath("music/02 My Old Man.mp3"));
    catalogue();
    settingsRow();
    platform::ProviderContainer::setRoot(container.get());
    registerTrackArtForQml();
    loader = std::make_unique<QmlLoader>();
  }
  void TearDown() override {
    // The QML objects go first, while the root container they were created under is still set.
    loader.reset();
    platform::ProviderContainer::setRoot(nullptr);
    qputenv("PATH", savedPath_);
    CatalogueProvidersTest::TearDown();
  }

  // Writes the two files the script reads when it runs, so it must be called before the button is
  // pressed, and it holds for later runs until the next call. An empty path leaves the output
  // empty. A failed ASSERT leaves only this helper, not the calling test.
  void answer(const QString& path, int exitCode = 0) {
    QFile out(dir.filePath("output"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    if (!path.isEmpty()) out.write(QFile::encodeName(path) + '\n');
    QFile exit(dir.filePath("exit"));
    ASSERT_TRUE(exit.open(QIODevice::WriteOnly));
    exit.write(QByteArray::number(exitCode));
  }
  // The arguments of the latest run, since the script empties the file each time it starts. The
  // list is empty if it has not run; empty arguments are dropped.
  QStringList zenityArguments() const {
    QFile f(dir.filePath("args"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  Playlists& playlists() { return container->notifier(playlistsProvider); }
  // Waits until the provider holds data that satisfies `done`, then returns a copy of the map.
  // `done` is called only when there is data, so it needs no check of its own.
  PlaylistsMap loadedWhen(const std::function<bool(const PlaylistsMap&)>& done) {
    waitUntil([&] {
      const auto& v = container->read(playlistsProvider);
      return v.hasData() && done(*v.value());
    });
    return *container->read(playlistsProvider).value();
  }
  // Lets the provider finish loading before the create, and afterwards waits until its map holds
  // the new id, so callers can look the playlist up or open its page at once.
  qint64 makePlaylist(const QString& name, std::vector<Track> tracks) {
    await(container->readFuture(playlistsProvider));
    const qint64 id = await(playlists().create(std::move(tracks), name));
    loadedWhen([id](const PlaylistsMap& m) { return m.find(id) != nullptr; });
    return id;
  }

  // Emits the control's clicked signal instead of sending a mouse event, so neither its position
  // nor whether it is visible or enabled matters. A null control fails the test but returns only
  // from here.
  static void press(QObject* control) {
    ASSERT_TRUE(control);
    QMetaObject::invokeMethod(control, "clicked");
  }
  QObject* item(QObject* root, const char* name) { return findByName(root, name); }
  // The keys go to the window, which hands them to the item with active focus; the caller must
  // have waited for the right field to get it.
  void typeText(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(loader->window(), *c);
  }
  // Every object of that name below `root`, through the visual children (list rows have no
  // object parent) and the object children.
  static QList<QObject*> all(QObject* root, const char* name) {
    QList<QObject*> out;
    // An item can be both a visual child and an object child; without this set it would be listed
    // twice.
    QSet<QObject*> seen;
    std::function<void(QObject*)> walk = [&](QObject* o) {
      if (!o || seen.contains(o)) return;
      seen.insert(o);
      if (o->objectName() == QLatin1String(name)) out << o;
      if (auto* item = qobject_cast<QQuickItem*>(o)) {
        for (QQuickItem* child : item->childItems()) walk(child);
      }
      for (QObject* child : o->children()) walk(child);
    };
    walk(root);
    return out;
  }
  // An item's `visible` is false when an ancestor is hidden too, so texts in hidden parts of the
  // page are left out.
  static QStringList texts(QObject* root, const char* name) {
    QStringList out;
    for (QObject* o : all(root, name)) {
      if (o->property("visible").toBool()) out << o->property("text").toString();
    }
    return out;
  }
  // Waits for an object of that name to exist.
  QObject* waitFor(QObject* root, const char* name) {
    waitUntil([&] { return !all(root, name).isEmpty(); });
    // value(0) yields null for an empty list, which callers can check or pass to press().
    return all(root, name).value(0);
  }

  qint64 t1 = 0, t2 = 0;
  std::unique_ptr<QmlLoader> loader;
  QByteArray savedPath_;
};

TEST_F(PlaylistScreensTest, WithoutCollectionsTheScreenOffersToCreateOne) {
  QObject* page = loader->create("import Sorvella\nPlaylistsList {}");
  ASSERT_TRUE(page) << loader->errors().toStdString();
  auto* model = qobject_cast<PlaylistsListModel*>(page->property("listModel").value<QObject*>());
  ASSERT_TRUE(model);
  // The button must be judged on a list known to be empty, not on one that is still loading.
  waitUntil([&] { return model->loaded(); });
  QObject* create = item(page, "createFirstPlaylistButton");
  ASSERT_TRUE(create);
  EXPECT_TRUE(create->property("visible").toBool());
  press(create);
  waitUntil([&] { return model->count() == 1; });
  EXPECT_FALSE(create->property("visible").toBool());
  EXPECT_EQ(model->data(model->index(0), PlaylistsListModel::TitleRole).toString(), "Collection 1");
  // Every button of the app bar has its tooltip as its accessible name.
  for (const char* name : {"createPlaylistButton", "editPlaylistsButton", "importPlaylistButton"}) {
    QObject* button = item(page, name);
    ASSERT_TRUE(button) << name;
    EXPECT_FALSE(button->property("tooltip").toString().isEmpty());
  }
}

TEST_F(PlaylistScreensTest, RowsCountTracksAndDeleteOnlyAfterTheConfirmation) {
  makePlaylist("Blue songs", {*storedTrack(t1)});
  QObject* page = loader->create("import Sorvella\nPlaylistsList {}");
  ASSERT_TRUE(page) << loader->errors().toStdString();
  waitUntil([&] { return texts(page, "playlistSubtitle").size() == 1; });
  EXPECT_EQ(texts(page, "playlistTitle"), QStringList{"Blue songs"});
  EXPECT_EQ(texts(page, "playlistSubtitle"), QStringList{"1 tracks"});

  press(item(page, "editPlaylistsButton"));
  EXPECT_EQ(item(page, "editPlaylistsButton")->property("tooltip").toString(), "Finish Editing");
  QObject* dialog = item(page, "deletePlaylistDialog");
  ASSERT_TRUE(dialog);
  // The row buttons have to be searched for through the visual children, which waitFor() does and
  // item() may not.
  press(waitFor(page, "deletePlaylistButton"));
  waitUntil([&] { return dialog->property("opened").toBool(); });
  press(item(dialog, "confirmCancel"));
  // Once the dialog has closed, the extra round of events gives a delete set off by mistake the
  // chance to reach the database before the rows are counted.
  waitUntil([&] { return !dialog->property("visible").toBool(); });
  drainEvents();
  EXPECT_EQ(count("SELECT COUNT(*) FROM playlists"), 1);

  press(waitFor(page, "deletePlaylistButton"));
  waitUntil([&] { return dialog->property("opened").toBool(); });
  press(item(dialog, "confirmDelete"));
  loadedWhen([](const PlaylistsMap& m) { return m.isEmpty(); });
  // Deleting the last playlist does not end the editing.
  EXPECT_TRUE(page->property("editing").toBool());
}

TEST_F(PlaylistScreensTest, ImportTakesAnM3uFromTheChooser) {
  QDir().mkpath(dir.filePath("lists"));
  const QString list = dir.filePath("lists/Road Trip.m3u");
  QFile f(list);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The entry is relative to the folder of the list: lists/../music/02 My Old Man.mp3 is the
  // stored path of t2. So the import has to resolve it from there to find the track.
  f.write("#EXTM3U\n#EXTINF:-1,My Old Man\n../music/02 My Old Man.mp3\n");
  f.close();
  QObject* page = loader->create("import Sorvella\nPlaylistsList {}");
  ASSERT_TRUE(page) << loader->errors().toStdString();
  answer(list);
  press(item(page, "importPlaylistButton"));
  const PlaylistsMap m = loadedWhen([](const PlaylistsMap& m) { return m.size() == 1; });
  // The title is the file name without its ending.
  EXPECT_EQ(m.at(0).playlist.title, "Road Trip");
  ASSERT_EQ(m.at(0).tracks.size(), 1u);
  EXPECT_EQ(m.at(0).tracks[0].id, t2);
  const QStringList filters = zenityArguments().filter("--file-filter=");
  ASSERT_EQ(filters.size(), 1);
  EXPECT_TRUE(filters[0].startsWith("--file-filter=m3u, m3u8 | ")) << filters[0].toStdString();
}

class PlaylistPageTest : public PlaylistScreensTest {
 protected:
  void SetUp() override {
    PlaylistScreensTest::SetUp();
    id = makePlaylist("Blue", {*storedTrack(t1), *storedTrack(t2)});
  }
  // Wraps the page in a scope that counts each Space no item inside has accepted, because
  // unaccepted keys travel up to the parents. Returns null when the QML does not load, so that the
  // test can print the loader's errors.
  QObject* openPage() {
    QObject* root = loader->create(
        "import QtQuick\nimport Sorvella\n"
        "FocusScope {\n"
        "  property int spacesAtRoot: 0\n"
        "  Keys.onPressed: e => { if (e.key === Qt.Key_Space) spacesAtRoot++ }\n"
        "  PlaylistView { objectName: 'page'; anchors.fill: parent; playlistId: " +
            QByteArray::number(id) + " }\n}",
        {}, {900, 700});
    if (!root) return nullptr;
    auto* state = pageState(root);
    // Testing `state` first keeps a page without state from being dereferenced on each try.
    waitUntil([&] { return state && state->exists(); });
    return root;
  }
  PlaylistPageState* pageState(QObject* root) {
    QObject* page = item(root, "page");
    return page ? qobject_cast<PlaylistPageState*>(page->property("pageState").value<QObject*>())
                : nullptr;
  }
  // Gives an empty string while there is no snack bar, so it can be polled before the first
  // message.
  QString snackText(QObject* root) {
    QObject* text = item(root, "snackBarText");
    return text ? text->property("text").toString() : QString();
  }
  qint64 id = 0;

 public:
  // all() is protected, and drawn() below is a free function, so it needs this public way in.
  static QList<QObject*> everyNamed(QObject* root, const char* name) { return all(root, name); }
};

TEST_F(PlaylistPageTest, TheTitleIsSavedAsTypedAndSpaceNeverReachesThePlayer) {
  QObject* root = openPage();
  ASSERT_TRUE(root) << loader->errors().toStdString();
  QObject* title = waitFor(root, "playlistTitleField");
  ASSERT_TRUE(title);
  QMetaObject::invokeMethod(title, "startEditing");
  QObject* input = waitFor(root, "playlistTitleInput");
  waitUntil([&] { return input->property("activeFocus").toBool(); });
  // Puts the cursor behind "Blue", so that the typed text is added at the end. That text starts
  // with a space, the very key the root must not see.
  QTest::keyClick(loader->window(), Qt::Key_End);
  typeText(" 2");
  // The inner predicate accepts any loaded map, so each try reads the current one; the outer wait
  // repeats until the title is stored.
  waitUntil(
      [&] { return loadedWhen([&](auto&) { return true; }).find(id)->playlist.title == "Blue 2"; });
  EXPECT_EQ(root->property("spacesAtRoot").toInt(), 0);

  // The clear button stores nothing; the next key stores that one character.
  press(waitFor(root, "playlistTitleClear"));
  drainEvents();
  EXPECT_EQ(input->property("text").toString(), "");
  // A stored title of "X", not "Blue 2X", shows that the field was really empty.
  typeText("X");
  waitUntil(
      [&] { return loadedWhen([&](auto&) { return true; }).find(id)->playlist.title == "X"; });

  QTest::keyClick(loader->window(), Qt::Key_Return);
  EXPECT_FALSE(title->property("editing").toBool());
  // Editing is over here, yet Space must still stop inside the page.
  QTest::keyClick(loader->window(), Qt::Key_Space);
  EXPECT_EQ(root->property("spacesAtRoot").toInt(), 0);
}

TEST_F(PlaylistPageTest, ExportWritesTheChosenFileAndSaysWhere) {
  QObject* root = openPage();
  ASSERT_TRUE(root) << loader->errors().toStdString();
  const QString out = dir.filePath("Blue.m3u");
  answer(out);
  press(item(root, "exportButton"));
  waitUntil([&] { return snackText(root) == "Playlist saved to " + out; });
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Entries come in playlist order and name the tracks by full path, even though the music folder
  // lies next to the list.
  EXPECT_EQ(f.readAll(),
            ("#EXTM3U\n#EXTINF:-1,All I Want\n" + dir.filePath("music/01 All I Want.mp3") +
             "\n#EXTINF:-1,My Old Man\n" + dir.filePath("music/02 My Old Man.mp3") + "\n")
                .toUtf8());
  const QStringList args = zenityArguments();
  EXPECT_TRUE(args.contains("--save"));
  EXPECT_TRUE(args.contains("--confirm-overwrite"));
  // The suggested name is the playlist's title, "Blue", with the ending added.
  EXPECT_TRUE(args.contains("--filename=Blue.m3u"));
  EXPECT_TRUE(args.contains("--title=Please select an output file:"));

  // With files, a missing audio file stops the export with a message and no list.
  const QString withFiles = dir.filePath("carry/Blue.m3u");
  QDir().mkpath(dir.filePath("carry"));
  answer(withFiles);
  press(item(root, "exportWithFilesButton"));
  // The snack bar may still show the message of the first export, so the wait is for the new
  // prefix and not for just any text.
  waitUntil([&] { return snackText(root).startsWith("Export failed: "); });
  EXPECT_FALSE(QFile::exists(withFiles));
}

TEST_F(PlaylistPageTest, APictureMustBeAnImageAndCanBeRemovedAgain) {
  QObject* root = openPage();
  ASSERT_TRUE(root) << loader->errors().toStdString();
  PlaylistPageState* state = pageState(root);
  const QString fake = dir.filePath("fake.png");
  QFile f(fake);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The name ends in .png but the content is text, so a check of the ending alone would let it
  // through.
  f.write("not really a picture");
  f.close();
  answer(fake);
  press(waitFor(root, "playlistImageButton"));
  waitUntil([&] { return snackText(root) == "The file is not a JPEG or PNG image."; });
  EXPECT_FALSE(state->hasImage());

  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString real = dir.filePath("real.png");
  ASSERT_TRUE(image.save(real));
  answer(real);
  press(waitFor(root, "playlistImageButton"));
  waitUntil([&] { return state->hasImage(); });
  EXPECT_TRUE(zenityArguments()
                  .filter("--file-filter=")
                  .value(0)
                  .startsWith("--file-filter=jpg, jpeg, png | "));
  // hasImage() tells only that the state has a picture; this waits until the Image element has
  // loaded it as well.
  QObject* own = waitFor(root, "playlistOwnImage");
  ASSERT_TRUE(own);
  waitUntil([&] { return own->property("status").toInt() == 1; });  // Image.Ready

  // The same button now removes the picture. The chooser would still answer with real.png, so
  // ending without an image shows that it did not pick again.
  press(waitFor(root, "playlistImageButton"));
  waitUntil([&] { return !state->hasImage(); });
}

TEST_F(PlaylistPageTest, SwitchingTheModeKeepsTheEditing) {
  QObject* root = openPage();
  ASSERT_TRUE(root) << loader->errors().toStdString();
  PlaylistPageState* state = pageState(root);
  QObject* page = item(root, "page");
  press(item(root, "editPlaylistButton"));
  EXPECT_TRUE(page->property("editing").toBool());
  waitUntil([&] { return all(root, "playlistEditRow").size() == 2; });
  press(item(root, "modeSwitcherButton"));
  waitUntil([&] { return state->albumsMode(); });
  EXPECT_TRUE(page->property("editing").toBool());
  // Both tracks are from the album Blue, so two track rows become one album.
  waitUntil([&] { return all(root, "playlistEditAlbum").size() == 1; });
  // The tooltip names the mode a press leads to, not the present one.
  EXPECT_EQ(item(root, "modeSwitcherButton")->property("tooltip").toString(), "Tracks");
  EXPECT_TRUE(item(root, "randomAlbumButton")->property("visible").toBool());
}

TEST_F(PlaylistPageTest, RemovingAndMovingRowsStoresTheNewOrder) {
  QObject* root = openPage();
  ASSERT_TRUE(root) << loader->errors().toStdString();
  PlaylistPageState* state = pageState(root);
  // With two rows, 2 is one past the last index: t1 goes to the end and the order becomes t2, t1.
  state->moveTrack(0, 2);
  loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->tracks[0].id == t2; });
  const qint64 again = t2;
  // The list is now t2, t1, t2. A playlist may hold a track twice.
  await(playlists().addTracks(id, {*storedTrack(again)}));
  loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->tracks.size() == 3; });
  // Removal goes by track id and takes both copies of t2, so three rows become one.
  state->removeTrack(t2);
  const PlaylistsMap m =
      loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->tracks.size() == 1; });
  EXPECT_EQ(m.find(id)->tracks[0].id, t1);
}

}  // namespace

namespace {

// The rows or tiles of that name as they are drawn, in reading order: what each shows and
// where.
struct Drawn {
  QString title;
  QPointF at;
};
QList<Drawn> drawn(QObject* root, const char* name, const char* titleProperty) {
  QList<Drawn> out;
  for (QObject* o : PlaylistPageTest::everyNamed(root, name)) {
    auto* item = qobject_cast<QQuickItem*>(o);
    // Items that exist but are not shown, such as rows of the hidden mode, must not count as
    // drawn.
    if (!item || !item->isVisible() || !item->window()) continue;
    QVariant title = item->property(titleProperty);
    // Album tiles carry a whole Album in the property, while track rows carry the title itself.
    if (title.metaType() == QMetaType::fromType<Album>()) title = title.value<Album>().title;
    // Scene coordinates make items with different parents comparable.
    out.append({title.toString(), item->mapToScene({0, 0})});
  }
  std::sort(out.begin(), out.end(), [](const Drawn& a, const Drawn& b) {
    return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
  });
  return out;
}
QStringList titlesOf(const QList<Drawn>& rows) {
  QStringList out;
  for (const Drawn& r : rows) out << r.title;
  return out;
}

}  // namespace

// Five tracks from three albums are removed, moved and viewed in both modes while the page is
// being edited. The drawn rows must follow each change, and neither model may reset, which the two
// spies check at the end.
TEST_F(PlaylistPageTest, EditingFollowsEveryChangeRowByRowAcrossModeSwitches) {
  const qint64 t3 = insertTrack("Court", "Joni", "Help Me", dir.filePath("music/03.mp3"));
  const qint64 t4 = insertTrack("Court", "Joni", "Free Man", dir.filePath("music/04.mp3"));
  const qint64 t5 = insertTrack("Hejira", "Joni", "Coyote", dir.filePath("music/05.mp3"));
  // The tracks were already loaded in SetUp, so the provider is made to read again before the new
  // ones are used.
  container->invalidate(tracksProvider);
  catalogue();
  await(playlists().setTracks(id, {*storedTrack(t1), *storedTrack(t2), *storedTrack(t3),
                                   *storedTrack(t4), *storedTrack(t5)}));
  loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->tracks.size() == 5; });
  QObject* root = openPage();
  ASSERT_TRUE(root) << loader->errors().toStdString();
  PlaylistPageState* state = pageState(root);
  // The spies start after the page has opened, so the first filling of the models is not counted.
  QSignalSpy tracksReset(state->tracks(), &QAbstractItemModel::modelReset);
  QSignalSpy albumsReset(state->albumsModel(), &QAbstractItemModel::modelReset);
  press(item(root, "editPlaylistButton"));

  // Each row drawn once, one below the other, in the stored order.
  const auto rowsAre = [&](const QStringList& titles) {
    // Waits for the right titles, then reads the rows once more so that a mismatch is reported
    // with both lists.
    waitUntil([&] { return titlesOf(drawn(root, "playlistEditRow", "title")) == titles; });
    const QList<Drawn> rows = drawn(root, "playlistEditRow", "title");
    ASSERT_EQ(titlesOf(rows), titles);
    for (qsizetype i = 1; i < rows.size(); ++i) {
      // An even step of 48 between neighbours means that a move or removal left no gap and no
      // overlap.
      EXPECT_DOUBLE_EQ(rows[i].at.y() - rows[i - 1].at.y(), 48) << rows[i].title.toStdString();
    }
  };
  rowsAre({"All I Want", "My Old Man", "Help Me", "Free Man", "Coyote"});

  state->removeTrack(t2);
  rowsAre({"All I Want", "Help Me", "Free Man", "Coyote"});
  state->moveTrack(3, 0);
  rowsAre({"Coyote", "All I Want", "Help Me", "Free Man"});
  loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->tracks.front().id == t5; });

  // The other mode shows its editable version, and back again, any number of times.
  for (int round = 0; round < 2; ++round) {
    press(item(root, "modeSwitcherButton"));
    waitUntil([&] { return state->albumsMode(); });
    // Albums follow the first track of each: Coyote was moved to the top, so Hejira comes before
    // Blue and Court.
    waitUntil([&] {
      return titlesOf(drawn(root, "playlistEditAlbum", "album")) ==
             QStringList({"Hejira", "Blue", "Court"});
    });
    press(item(root, "modeSwitcherButton"));
    waitUntil([&] { return !state->albumsMode(); });
    rowsAre({"Coyote", "All I Want", "Help Me", "Free Man"});
  }

  // An album moved in albums mode takes its tracks with it.
  press(item(root, "modeSwitcherButton"));
  waitUntil([&] { return state->albumsMode(); });
  // With three albums, 2 is the last index, so Hejira ends up behind Court and its track Coyote
  // becomes the last one.
  state->moveAlbum(0, 2);
  waitUntil([&] {
    return titlesOf(drawn(root, "playlistEditAlbum", "album")) ==
           QStringList({"Blue", "Court", "Hejira"});
  });
  loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->tracks.back().id == t5; });
  press(item(root, "modeSwitcherButton"));
  waitUntil([&] { return !state->albumsMode(); });
  rowsAre({"All I Want", "Help Me", "Free Man", "Coyote"});
  EXPECT_EQ(tracksReset.count(), 0);
  EXPECT_EQ(albumsReset.count(), 0);
}
