// The table state against the real catalogue (see the fixture).
#include <gtest/gtest.h>

#include "tests/app/features/tracks_table/tracks_table_fixture.h"

using namespace sorvella;
using namespace sorvella::platform;
using sorvella::test::await;
using sorvella::test::drainEvents;
using sorvella::test::waitUntil;
using C = TrackTableColumn;

namespace {

using TracksTableStateTest = test::TracksTableFixture;
using test::Spec;

constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;

}  // namespace

TEST_F(TracksTableStateTest, ClickSequences) {
  insertNumbered(10);
  rows();
  struct Click {
    int row;
    Qt::KeyboardModifiers modifiers;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    QList<int> selected;
    std::optional<int> anchor;
  };
  // Every click on a listed row moves the anchor to it, except a Ctrl click that removes the row.
  // So after 3 and Shift 6 the anchor is 6, and Shift 1 spans 1 to 6. After 2, Ctrl 5, Ctrl 5 the
  // anchor is still 5 though row 5 is no longer selected; Shift 8 then selects 5 to 8 and row 2
  // stays. There are ten rows, so 10 is the first position past the end.
  const std::vector<Case> cases = {
      {"plain click", {{3, {}}}, {3}, 3},
      {"shift extends from the anchor", {{3, {}}, {6, kShift}}, {3, 4, 5, 6}, 6},
      {"shift backwards keeps the earlier selection",
       {{3, {}}, {6, kShift}, {1, kShift}},
       {1, 2, 3, 4, 5, 6},
       1},
      {"ctrl adds and moves the anchor", {{3, {}}, {7, kCtrl}}, {3, 7}, 7},
      {"ctrl on a selected row removes it, the anchor stays",
       {{3, {}}, {7, kCtrl}, {3, kCtrl}},
       {7},
       7},
      {"shift after a ctrl removal extends from the old anchor",
       {{2, {}}, {5, kCtrl}, {5, kCtrl}, {8, kShift}},
       {2, 5, 6, 7, 8},
       8},
      {"shift on a fresh table is a plain click", {{4, kShift}}, {4}, 4},
      {"shift and ctrl without an anchor toggle", {{4, kShift | kCtrl}}, {4}, 4},
      {"a plain click replaces the selection", {{1, {}}, {4, kShift}, {9, {}}}, {9}, 9},
      {"a click past the last row changes nothing",
       {{2, {}}, {10, {}}, {-1, {}}, {99, kShift}},
       {2},
       2},
  };
  for (const auto& tc : cases) {
    // Clears the anchor along with the selection; the cases that begin with a Shift click rely on
    // having none.
    table().deselectAll();
    for (const auto& c : tc.clicks) click(c.row, c.modifiers);
    EXPECT_EQ(selectedRows(), tc.selected) << tc.name;
    EXPECT_EQ(anchorRow(), tc.anchor) << tc.name;
    // Clicks must leave the search and the table's key alone.
    EXPECT_EQ(state().filter, TracksFilter{}) << tc.name;
    EXPECT_EQ(state().tabelKey, key) << tc.name;
  }
}

TEST_F(TracksTableStateTest, TheAnchorIsATrackNotARowPosition) {
  const QList<qint64> ids = insert({{"B", "1", "A", 2001},
                                    {"A", "2", "A", 2005},
                                    {"D", "3", "A", 2003},
                                    {"C", "4", "A", 2002},
                                    {"E", "5", "A", 2004}});
  EXPECT_EQ(rowIds(), (QList<qint64>{ids[1], ids[0], ids[3], ids[2], ids[4]}));  // by artist
  click(0);                                                                      // artist A
  // The years in row order become 2001, 2002, 2003, 2004, 2005, which puts artist A, of 2005, at
  // row 4.
  container->notifier(tracksTableConfigProvider).setSortField(C::year);  // A moves to the last row
  EXPECT_EQ(rowIds(), (QList<qint64>{ids[0], ids[3], ids[2], ids[4], ids[1]}));
  click(3, kShift);  // extends from A's row (4), not from row 0
  EXPECT_EQ(selectedRows(), (QList<int>{3, 4}));

  // The anchor's track gone from the rows: a Shift click is a plain click.
  table().deselectAll();
  // Row 4 is still artist A under the year sort, so the anchor is the very track deleted next.
  click(4);
  // Deleted directly in the database, so the table learns of it only through the reload below.
  await(db()->run([id = ids[1]](Connection& c) { db::Tracks::deleteWhere(c, "id = ?", {id}); }));
  reload();
  waitUntil([&] { return rows().size() == 4; });
  click(1, kShift);
  EXPECT_EQ(selectedRows(), (QList<int>{1}));
}

TEST_F(TracksTableStateTest, SearchResetsSelectionAndAnchor) {
  insert({{"The Beatles", "Help"}, {"Nico", "Femme"}, {"Beat Happening", "Indian Summer"}});
  click(0);
  click(1, kCtrl);
  table().setSearch("BEAT");
  // Checked straight after setSearch, with no wait for new rows: the call itself must drop the
  // selection.
  EXPECT_TRUE(state().selectedIds.isEmpty());
  EXPECT_EQ(state().lastSelectedId, std::nullopt);
  EXPECT_EQ(state().filter.search, "BEAT");
  EXPECT_EQ(rows().size(), 2);
  // With no anchor left, Shift selects just the clicked row and not row 0 with it.
  click(1, kShift);
  EXPECT_EQ(selectedRows(), (QList<int>{1}));
}

TEST_F(TracksTableStateTest, PlayFromIndex) {
  struct Case {
    int rows;
    int index;
    int expectedCount;
  };
  // A play takes the chosen row and at most 100 rows after it. From 399 of 500 that is 101 tracks
  // ending exactly at the last row, 499; from 400 only 100 are left.
  const std::vector<Case> cases = {
      {50, 10, 40}, {50, 49, 1}, {500, 10, 101}, {500, 399, 101}, {500, 400, 100}};
  int inserted = 0;
  for (const auto& tc : cases) {
    // Rows are only ever added, so the cases must come in rising order of their row count: the
    // step from 50 to 500 inserts 450 more.
    if (tc.rows > inserted) {
      insertNumbered(tc.rows - inserted);
      inserted = tc.rows;
      reload();
      waitUntil([&] { return rows().size() == tc.rows; });
    }
    played.clear();
    // Held for the comparison below, so the played tracks are checked against the rows listed just
    // before the call.
    const TrackRows r = rows();
    ASSERT_EQ(r.size(), tc.rows);
    table().playFromIndex(tc.index);
    // Fatal, because played[0] is read next.
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played[0].size(), tc.expectedCount) << tc.rows << " rows, index " << tc.index;
    EXPECT_EQ(played[0].first().id, r.at(tc.index).id);
    EXPECT_EQ(played[0].last().id, r.at(tc.index + tc.expectedCount - 1).id);
  }
  // A position outside the rows (a double click racing a reload) is ignored.
  played.clear();
  // With 500 rows, 500 is the first position past the end.
  for (int index : {-1, 500, 100000}) table().playFromIndex(index);
  EXPECT_TRUE(played.isEmpty());
}

TEST_F(TracksTableStateTest, PlayRandom) {
  const QList<qint64> ids = insert({{"A", "1"}, {"B", "2"}, {"C", "3"}});
  rows();
  // Repeated because the pick is random: each call must hand over exactly one list, and the checks
  // below hold for whatever it picked.
  for (int i = 0; i < 5; ++i) table().playRandomTracks();
  ASSERT_EQ(played.size(), 5);
  for (const auto& tracks : played) {
    QSet<qint64> distinct;
    for (const auto& t : tracks) {
      EXPECT_TRUE(ids.contains(t.id));
      distinct.insert(t.id);
    }
    EXPECT_EQ(distinct.size(), tracks.size());  // no repeats
    EXPECT_GE(tracks.size(), 1);
    EXPECT_LE(tracks.size(), 3);
  }
  played.clear();
  // With no rows nothing may be played at all, not even an empty list.
  table().setSearch("nothing matches this");
  EXPECT_EQ(rows().size(), 0);
  table().playRandomTracks();
  EXPECT_TRUE(played.isEmpty());
}

TEST_F(TracksTableStateTest, DeleteRemovesTheSelectedTracksAndClearsTheSelection) {
  const QList<qint64> ids = insert({{"A", "keep"}, {"B", "gone"}, {"C", "gone too"}});
  rows();
  click(1);
  click(2, kCtrl);
  // Read before the delete, since the row is gone afterwards.
  const QString file1 = rows().at(1).path;
  await(table().performDelete());
  EXPECT_FALSE(QFile::exists(file1));
  EXPECT_TRUE(state().selectedIds.isEmpty());
  EXPECT_EQ(state().lastSelectedId, std::nullopt);
  // The rows change only once the catalogue has caught up, so this is waited for, while the
  // selection above is already clear when the delete finishes.
  waitUntil([&] { return rowIds() == QList<qint64>{ids[0]}; });
}

// The delete, the row menu and "Edit tags" act only on the selected tracks the user sees.
TEST_F(TracksTableStateTest, DeleteLeavesSelectedTracksThatTheRowsNoLongerShow) {
  const QList<qint64> ids = insert({{"A", "keep me"}, {"B", "keep this"}});
  table().setSearch("keep");
  rows();
  click(0);
  click(1, kShift);
  // The delete below proves something only if both tracks really are selected at this point.
  ASSERT_EQ(state().selectedIds, ids);
  // A tag edit elsewhere takes B out of this search; B stays selected.
  await(db()->run([id = ids[1]](Connection& c) {
    TracksCompanion change;
    // The new title has no "keep" in it and neither has the rest of the track, so the search stops
    // listing it.
    change.title = QStringLiteral("renamed");
    db::Tracks::update(c, change, "id = ?", {id});
  }));
  reload();
  waitUntil([&] { return rowIds() == QList<qint64>{ids[0]}; });
  ASSERT_EQ(state().selectedIds, ids);
  // The selection itself still holds both ids; visibleSelectedIds narrows it to the rows listed
  // now, which is what the delete goes by.
  EXPECT_EQ(table().visibleSelectedIds(), QList<qint64>{ids[0]});
  // Looked up in the catalogue, because the filtered rows no longer hold this track.
  const QString fileB = container->read(tracksProvider).value()->tracksById.find(ids[1])->path;
  await(table().performDelete());
  EXPECT_TRUE(QFile::exists(fileB));
  // The database must agree with the disk: only the hidden track is left.
  const auto remaining = await(db()->allTracks());
  ASSERT_EQ(remaining.size(), 1u);
  EXPECT_EQ(remaining[0].id, ids[1]);
}

TEST_F(TracksTableStateTest, AFailedDeleteKeepsTheSelectionAndReachesTheCaller) {
  const QList<qint64> ids = insert({{"A", "1"}, {"B", "2"}});
  // B's "audio file" is a folder with something in it: it cannot be deleted.
  const QString path = rows().at(1).path;
  // The file has to go first, as a folder cannot be made where a file of the same name exists.
  QFile::remove(path);
  QDir().mkpath(path + "/inside");
  click(0);
  click(1, kShift);
  // The failure must come out of the awaited delete rather than be swallowed. What became of the
  // first track is not checked here.
  EXPECT_THROW(await(table().performDelete()), std::exception);
  EXPECT_EQ(state().selectedIds, ids);
}

TEST_F(TracksTableStateTest, SelectedTracksComeInAscendingIdOrder) {
  const QList<qint64> ids = insert({{"C", "1"}, {"A", "2"}, {"B", "3"}});
  // The listener does nothing; the subscription keeps the provider watched while the selection and
  // the catalogue change.
  auto sub =
      container->listen(tracksTableSelectedTracksProvider(key), [](const auto&, const auto&) {});
  rows();  // rows by artist: A(ids[1]) B(ids[2]) C(ids[0])
  click(2);
  click(0, kCtrl);
  drainEvents();
  // Row order would put A first, that is ids[1] before ids[0]; the provider gives ascending ids
  // instead.
  EXPECT_EQ(test::idsOf(container->read(tracksTableSelectedTracksProvider(key))),
            (QList<qint64>{ids[0], ids[1]}));
  // A selected track that leaves the catalogue must drop out of this list without any click.
  await(db()->run([id = ids[0]](Connection& c) { db::Tracks::deleteWhere(c, "id = ?", {id}); }));
  reload();
  drainEvents();
  EXPECT_EQ(test::idsOf(container->read(tracksTableSelectedTracksProvider(key))),
            (QList<qint64>{ids[1]}));
}

TEST_F(TracksTableStateTest, OnlySortKeysSortTheRowsAgain) {
  insertNumbered(20);
  const TrackRows first = rows();

  // resizeColumn needs a mounted view with a width, or it would change nothing and the check below
  // would prove nothing.
  TracksTableViews::mount(key, [] { return 1000.0; });
  auto& config = container->notifier(tracksTableConfigProvider);
  config.resizeColumn(0, key, 5);
  config.toggleColumn(C::genre);
  config.dropColumn(C::genre, C::artist);
  drainEvents();
  EXPECT_TRUE(rows() == first) << "a column change computed the rows again";
  // Artist is already the sort field, so setting it again turns the direction round: the former
  // last row comes first.
  config.setSortField(C::artist);
  drainEvents();
  const TrackRows resorted = rows();
  EXPECT_FALSE(resorted == first);
  EXPECT_EQ(resorted.at(0).id, first.at(first.size() - 1).id);
  TracksTableViews::unmount(key);
}

// ---------------------------------------------------------------- configuration

class TracksTableConfigTest : public TracksTableStateTest {
 protected:
  // Writes the settings row directly, so it must run before watchConfig starts the load. Without a
  // value it stores a row whose text is null.
  void storeRow(std::optional<QString> text) {
    await(db()->run([text](Connection& c) {
      AppStatePersistenceCompanion row;
      row.tracksTableState = ColumnValue<QString>::of(text);
      db::AppStatePersistence::insert(c, row);
    }));
  }
  // Reads the first settings row, so a test must have called storeRow before.
  std::optional<QString> storedText() {
    return await(db()->run(
        [](Connection& c) { return db::AppStatePersistence::all(c).at(0).tracksTableState; }));
  }
  // Watches the configuration until its load has settled, as the first view does.
  TracksTableConfiguration watchConfig() {
    // Subscribed before the load is awaited and kept in a member, so the configuration stays
    // watched after this returns and later edits act on the loaded one.
    configSub = container->listen(tracksTableConfigProvider, [](const auto&, const auto&) {});
    await(container->readFuture(appStatePersistenceProvider));
    drainEvents(10);
    return container->read(tracksTableConfigProvider);
  }
  // The stored text once the settings writes have gone through.
  std::optional<QString> storedTextSettled() {
    // Drained first so that a pending edit can reach the settings held in memory. Otherwise the
    // stored and the held text could still agree on the old value and the wait would end too soon.
    drainEvents(10);
    waitUntil([&] {
      return storedText() == container->read(appStatePersistenceProvider).value()->tracksTableState;
    });
    return storedText();
  }
  // Closing it lets go of the configuration, which the test of invalid texts does before each new
  // load.
  Subscription configSub;
};

TEST_F(TracksTableConfigTest, NothingStoredKeepsTheDefaultAndWritesNothing) {
  storeRow(std::nullopt);
  // A null text counts as nothing stored, not as an invalid configuration.
  EXPECT_EQ(watchConfig(), TracksTableConfiguration::defaultConfiguration());
  EXPECT_EQ(storedTextSettled(), std::nullopt);
}

TEST_F(TracksTableConfigTest, AStoredConfigurationIsLoadedAndWrittenBackOnceInItsOwnForm) {
  storeRow(
      R"({"columns":[{"column":"title","width":1234.7},{"column":"year","width":50}],"sort":[],"x":1})");
  const auto config = watchConfig();
  // The width 1234.7 is cut to 1234, not rounded, and the unknown key "x" is dropped. An empty
  // sort is valid and is not replaced by the default one.
  EXPECT_EQ(config, TracksTableConfiguration({{C::title, 1234}, {C::year, 50}}, {}));
  EXPECT_EQ(
      storedTextSettled(),
      R"({"columns":[{"column":"title","width":1234},{"column":"year","width":50}],"sort":[]})");
}

TEST_F(TracksTableConfigTest, InvalidStoredConfigurationsFallBackToTheDefaultAndAreLogged) {
  // In turn: no JSON at all, an unknown column, a column listed twice, a width of zero, and no
  // "sort" key.
  const QStringList bad = {
      "not json",
      R"({"columns":[{"column":"nope","width":1}],"sort":[]})",
      R"({"columns":[{"column":"title","width":5},{"column":"title","width":6}],"sort":[]})",
      R"({"columns":[{"column":"title","width":0}],"sort":[]})",
      R"({"columns":[{"column":"title","width":5}]})",
  };
  for (const QString& text : bad) {
    // The previous text's configuration is let go and the settings invalidated, so that each text
    // goes through a load of its own.
    configSub.close();
    drainEvents();
    container->invalidate(appStatePersistenceProvider);
    // storeRow inserts a row and storedText reads the first one, so the previous row has to be
    // removed.
    await(db()->run([](Connection& c) { db::AppStatePersistence::deleteWhere(c, "1 = 1"); }));
    storeRow(text);
    // Cleared after the setup, so the single error counted below comes from loading this text.
    log->clear();
    EXPECT_EQ(watchConfig(), TracksTableConfiguration::defaultConfiguration())
        << text.toStdString();
    EXPECT_EQ(log->errors().size(), 1) << text.toStdString();
    EXPECT_EQ(storedTextSettled(), text) << "the stored text stays until an edit replaces it";
  }
}

TEST_F(TracksTableConfigTest, EditsAreWrittenToTheSettingsRow) {
  storeRow(std::nullopt);
  watchConfig();
  auto& config = container->notifier(tracksTableConfigProvider);
  config.dropColumn(C::album, C::album);  // equal: nothing written
  EXPECT_EQ(storedTextSettled(), std::nullopt);
  config.toggleColumn(C::genre);
  // With Shift held, year is added after the existing artist key instead of replacing it, as the
  // expected "sort" shows. The toggled genre column goes to the end.
  modifiers = kShift;
  config.setSortField(C::year);
  modifiers = {};
  EXPECT_EQ(
      storedTextSettled(),
      R"({"columns":[{"column":"artist","width":5000},{"column":"album","width":5000},)"
      R"({"column":"title","width":8000},{"column":"duration","width":1000},{"column":"format","width":1000},)"
      R"({"column":"bitrate","width":1000},{"column":"genre","width":2000}],)"
      R"("sort":[{"column":"artist","mode":"asc"},{"column":"year","mode":"asc"}]})");
}

TEST_F(TracksTableConfigTest, ResizeMeasuresTheMountedView) {
  storeRow(std::nullopt);
  watchConfig();
  auto& config = container->notifier(tracksTableConfigProvider);
  config.resizeColumn(2, key, 10);  // no view under the key
  EXPECT_EQ(container->read(tracksTableConfigProvider),
            TracksTableConfiguration::defaultConfiguration());
  // Captured by reference, so the mounted view reports the new width once it is changed below,
  // with no second mount.
  double width = 0;
  TracksTableViews::mount(key, [&] { return width; });
  // At width 0 a distance in pixels has no share of the table to stand for, so the columns stay as
  // they are.
  config.resizeColumn(2, key, 10);  // laid out at width 0
  EXPECT_EQ(container->read(tracksTableConfigProvider),
            TracksTableConfiguration::defaultConfiguration());
  width = 1000;
  config.resizeColumn(2, key, 10);
  // The default widths add up to 21000, so 10 of 1000 pixels are 210 units. Title grows from 8000
  // to 8210 and its right neighbour gives up the same, from 1000 to 790, which keeps the total.
  EXPECT_EQ(container->read(tracksTableConfigProvider).columns()[2],
            (TrackTableColumnWidth{C::title, 8210}));
  EXPECT_EQ(container->read(tracksTableConfigProvider).columns()[3],
            (TrackTableColumnWidth{C::duration, 790}));
  // The mounted callback refers to the local width, so it must be gone before the test returns.
  TracksTableViews::unmount(key);
}
