// The album grid, the album page's rows and the aggregate and works lists follow catalogue
// changes by what changed: a play, a rating or an edit reaches a view as the rows it touched,
// so a view scrolled down keeps its place; only a new shape (sort, filter, grouping, columns)
// makes the rows anew, and then the album that was at the top can be found again.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QVariantList>
#include <functional>

#include "features/album_view/album_view_rows_model.h"
#include "features/albums/aggregate_list_model.h"
#include "features/albums/album_grid_model.h"
#include "providers/aggregates.h"
#include "tests/app/providers/catalogue_fixture.h"
#include "tests/harness/model_mirror.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

using Told = ModelMirror::Told;

// A grid row as a view shows it: a year, or its albums with their play counts.
QString gridRowText(const QModelIndex& i) {
  // Header rows carry a year and no albums, so they are told apart before the album list is read.
  if (i.data(AlbumGridModel::HeaderRole).toBool())
    return "year " + i.data(AlbumGridModel::YearRole).toString();
  QStringList tiles;
  for (const QVariant& v : i.data(AlbumGridModel::AlbumsRole).toList()) {
    const Album a = v.value<Album>();
    // The rating is appended when there is one, as stored and not as stars: an unplayed album
    // rated five stars reads "Alpha:0r255", an unrated one "Alpha:0".
    tiles << a.title + ":" + QString::number(a.playCount) +
                 (a.rating ? "r" + QString::number(*a.rating) : QString());
  }
  return tiles.join("|");
}

// One change to a model's source, with the rows it leaves and the signals it should send.
struct ChangeStep {
  const char* name;
  std::function<void()> change;
  QStringList rows;
  // How many rows the signals should report as changed, inserted, removed or moved, and how many
  // resets. Counts left out are zero.
  Told told;
};

// Makes the change and waits until the model reads as the step says; what the signals told
// must read the same.
void applyStep(ModelMirror& mirror, const ChangeStep& step) {
  step.change();
  // The mirror offers two readings: now() asks the model itself, rows() is what its signals have
  // built up. Events are processed after the match, so that a late signal or a second update still
  // counts. The repeated comparison prints the difference if the wait ran out.
  waitUntil([&] { return mirror.now() == step.rows; });
  drainEvents();
  EXPECT_EQ(mirror.now(), step.rows);
  EXPECT_EQ(mirror.rows(), step.rows) << "the signals told other rows";
}

// Sets up five albums of one track each by the same artist, and a QML loader that creates the
// models under test. The tests change the catalogue through its notifier, or by SQL followed by an
// invalidation, and compare what a model holds with what its signals said.
class LiveRowsTest : public CatalogueProvidersTest {
 protected:
  void SetUp() override {
    CatalogueProvidersTest::SetUp();
    for (const char* title : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
      ids[title] = insertTrack(title, "Band", QString(title) + " one");
    catalogue();
    settingsRow();
    // The test's container becomes the root before the loader exists, so that models created from
    // QML work on this test's catalogue.
    platform::ProviderContainer::setRoot(container.get());
    loader = std::make_unique<QmlLoader>();
  }
  void TearDown() override {
    // The loader goes first and takes its models with it, while the root container they were
    // created under is still in place.
    loader.reset();
    platform::ProviderContainer::setRoot(nullptr);
    CatalogueProvidersTest::TearDown();
  }

  // A grid of two columns (a narrow window), sorted by album title, descending.
  AlbumGridModel* narrowGrid() {
    auto* grid = qobject_cast<AlbumGridModel*>(
        loader->create("import Sorvella\nAlbumGridModel { groupByYear: false }"));
    if (!grid) return nullptr;
    grid->setWindowWidth(400);
    grid->setViewWidth(368);
    grid->setSort("album");
    // Five albums in two columns make three rows, the last with a single tile, so this count shows
    // that the widths have taken effect.
    waitUntil([&] { return grid->rowCount() == 3; });
    return grid;
  }

  std::map<QString, qint64> ids;
  std::unique_ptr<QmlLoader> loader;
};

}  // namespace

TEST_F(LiveRowsTest, TheAlbumGridIsToldOnlyTheRowsAChangeTouched) {
  AlbumGridModel* grid = narrowGrid();
  ASSERT_TRUE(grid) << loader->errors().toStdString();
  // Created after the grid has settled, so the signals of the first fill are not counted.
  ModelMirror mirror(*grid, gridRowText);
  ASSERT_EQ(mirror.now(), (QStringList{"Echo:0|Delta:0", "Charlie:0|Bravo:0", "Alpha:0"}));

  // The steps build on each other, so their order matters. A different sort field is expected to
  // reset the model once. Under "mostPlayed", albums with equal counts follow by title, which puts
  // Alpha before Bravo, Delta and Echo. Two plays then carry Bravo from the second row to the
  // front.
  const std::vector<ChangeStep> steps = {
      {"a play under a sort it does not move",
       [&] { await(tracks().incrementPlayCount(ids["Charlie"])); },
       {"Echo:0|Delta:0", "Charlie:1|Bravo:0", "Alpha:0"},
       {.changed = 1}},
      {"a rating",
       [&] { await(tracks().setRating({ids["Alpha"]}, 5)); },
       {"Echo:0|Delta:0", "Charlie:1|Bravo:0", "Alpha:0r255"},
       {.changed = 1}},
      {"a new sort: the rows are made anew",
       [&] { grid->setSort("mostPlayed"); },
       {"Charlie:1|Alpha:0r255", "Bravo:0|Delta:0", "Echo:0"},
       {.resets = 1}},
      {"a play under a sort it moves: rows follow, none made anew but the changed",
       [&] {
         await(tracks().incrementPlayCount(ids["Bravo"]));
         await(tracks().incrementPlayCount(ids["Bravo"]));
       },
       {"Bravo:2|Charlie:1", "Alpha:0r255|Delta:0", "Echo:0"},
       {}},
  };
  for (const ChangeStep& step : steps) {
    SCOPED_TRACE(step.name);
    applyStep(mirror, step);
    const Told told = mirror.take();
    // In this test an empty expectation leaves the counts open and rules out a reset alone,
    // because the step with two plays moves albums between rows. In the page and works tests
    // below, an empty expectation means that no signal may arrive at all.
    if (step.told == Told{}) {
      EXPECT_EQ(told.resets, 0) << told;
    } else {
      EXPECT_EQ(told, step.told);
    }
  }
}

// Plays and ratings leave every album in its place under these grids: each is told only the
// row that holds the changed album (none when the album is not listed), never made anew, and
// reads as a grid made anew would.
TEST_F(LiveRowsTest, PlaysAndRatingsTellOnlyTheRowOfTheAlbumUnderEveryGridShape) {
  struct Shape {
    const char* name;
    const char* qml;
    const char* filter;
    const char* sort;
  };
  // The filter "ha" matches Alpha and Charlie, so the last shape lists neither Bravo nor Echo, and
  // changes to them must produce no signal there.
  const std::vector<Shape> shapes = {
      {"grouped by year", "AlbumGridModel { groupByYear: true }", "", "year"},
      {"by title", "AlbumGridModel { groupByYear: false }", "", "album"},
      {"filtered to two albums", "AlbumGridModel { groupByYear: false }", "ha", "lastAdded"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    auto* grid =
        qobject_cast<AlbumGridModel*>(loader->create(QByteArray("import Sorvella\n") + shape.qml));
    ASSERT_TRUE(grid) << loader->errors().toStdString();
    grid->setWindowWidth(400);
    grid->setViewWidth(368);
    // Setting the field already in force would reverse its direction, so the sort is set just when
    // it differs.
    if (grid->sortField() != shape.sort) grid->setSort(shape.sort);
    if (*shape.filter) grid->setFilter(shape.filter);
    waitUntil([&] { return grid->rowCount() > 0; });
    drainEvents();
    ModelMirror mirror(*grid, gridRowText);
    const QStringList before = mirror.now();
    const int albums = grid->albumCount();
    // Taken from the rows as shown, so the expected count below adapts to the filter: one changed
    // row where Bravo is listed, none where it is not.
    const bool bravoListed = before.join('|').contains("Bravo");
    // The shapes share one database, so the value has to keep rising between them: the three
    // shapes rate Bravo 1, 2 and 3. A repeated rating would change nothing, and the expected one
    // changed row would be missing.
    static int stars = 1;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a play", [&] { await(tracks().incrementPlayCount(ids["Bravo"])); }},
        {"a second play", [&] { await(tracks().incrementPlayCount(ids["Bravo"])); }},
        {"a rating", [&] { await(tracks().setRating({ids["Bravo"]}, stars++)); }},
        {"a play of another album", [&] { await(tracks().incrementPlayCount(ids["Echo"])); }},
    };
    for (const auto& [change, run] : changes) {
      SCOPED_TRACE(change);
      const QStringList was = mirror.now();
      run();
      // Until the grid shows the list a fresh filter and sort of the catalogue gives.
      const auto shown = [&] {
        // Flattens the rows into one list of albums, so that it can be compared with the sorted
        // catalogue whatever the number of columns. Year headers add nothing to it.
        QList<Album> out;
        for (int r = 0; r < grid->rowCount(); ++r)
          for (const QVariant& v : grid->index(r).data(AlbumGridModel::AlbumsRole).toList())
            out << v.value<Album>();
        return out;
      };
      // Whole albums are compared, using the grid's own filter and sort. The expected list is
      // computed anew on each poll, because the catalogue may still be taking in the change.
      waitUntil([&] { return shown() == filterAndSortAlbums(catalogue().albums, grid->search()); });
      drainEvents(5);
      EXPECT_EQ(shown(), filterAndSortAlbums(catalogue().albums, grid->search()));
      EXPECT_EQ(mirror.rows(), mirror.now()) << "the signals told another grid";
      EXPECT_EQ(grid->albumCount(), albums);
      int rowsChanged = 0;
      // Counts the rows whose text differs from before the change. This is what the signals must
      // have reported, with no insertion, removal, move or reset beside it.
      for (qsizetype r = 0; r < was.size(); ++r) rowsChanged += was[r] != mirror.now()[r] ? 1 : 0;
      const Told told = mirror.take();
      EXPECT_EQ(told, (Told{.changed = rowsChanged})) << told;
      if (QString(change) != "a play of another album") {
        EXPECT_EQ(rowsChanged, bravoListed ? 1 : 0);
      }
    }
    // The grid goes while its mirror still listens (the mirror's connections outlive it).
    loader = std::make_unique<QmlLoader>();
  }
}

TEST_F(LiveRowsTest, AfterANewShapeTheAlbumAtTheTopIsFoundAgain) {
  AlbumGridModel* grid = narrowGrid();
  ASSERT_TRUE(grid) << loader->errors().toStdString();
  // "Charlie|Bravo" at the top; sorted ascending, Charlie starts the second row.
  grid->holdTop(1);
  // Setting the same field a second time reverses the order. The held row began with Charlie, and
  // ascending order gives Alpha and Bravo, then Charlie and Delta, then Echo, so Charlie is found
  // in row 1.
  grid->setSort("album");
  waitUntil([&] { return gridRowText(grid->index(0)) == "Alpha:0|Bravo:0"; });
  EXPECT_EQ(grid->heldTopRow(), 1);
  // Wider: every album in one row.
  grid->holdTop(1);
  grid->setWindowWidth(1280);
  grid->setViewWidth(1248);
  // The wide window fits all five albums side by side, so the held album can be in no row but 0.
  waitUntil([&] { return grid->rowCount() == 1; });
  EXPECT_EQ(grid->heldTopRow(), 0);
  // Above the rows (the filter field): nothing is held, the view stays at its top.
  grid->holdTop(-1);
  EXPECT_EQ(grid->heldTopRow(), -1);
}

TEST_F(LiveRowsTest, AggregatesAreCountedAgainOnlyWhenAValueTheyShowChanges) {
  QObject* object =
      loader->create("import Sorvella\nAggregateListModel { extractor: \"allArtists\" }");
  auto* list = qobject_cast<QAbstractItemModel*>(object);
  ASSERT_TRUE(list) << loader->errors().toStdString();
  const auto role = [&](const char* name) { return list->roleNames().key(name); };
  ModelMirror mirror(*list, [&](const QModelIndex& i) {
    return i.data(role("value")).toString() + ":" + i.data(role("albumCount")).toString();
  });
  waitUntil([&] { return mirror.now() == QStringList{"Band:5"}; });
  // Discards the signals of the first fill, so that the later check sees just what the play and
  // the rating caused.
  mirror.take();
  const AggregateCounts counted =
      await(container->readFuture(aggregatesProvider(AggregateExtractor::allArtists)));

  await(tracks().incrementPlayCount(ids["Alpha"]));
  await(tracks().setRating({ids["Bravo"]}, 3));
  drainEvents();
  const AggregateCounts after =
      await(container->readFuture(aggregatesProvider(AggregateExtractor::allArtists)));
  // Asks for the same shared data, not for equal numbers: a fresh count would give the same values
  // here and pass a comparison by value.
  EXPECT_TRUE(after.isSharedWith(counted)) << "counted again for a play or a rating";
  EXPECT_EQ(mirror.take(), Told{});

  // A new artist on one album: one row more, one count less, the list not made anew.
  execute("UPDATE tracks SET artist = 'Another' WHERE id = ?", {ids["Echo"]});
  // The SQL above bypasses the catalogue's notifier, so the provider must be told to load again.
  // Echo's artist then leaves "Band" with four albums and adds "Another", which sorts before it.
  container->invalidate(tracksProvider);
  waitUntil([&] { return mirror.now() == QStringList({"Another:1", "Band:4"}); });
  drainEvents();
  EXPECT_EQ(mirror.rows(), QStringList({"Another:1", "Band:4"}));
  EXPECT_EQ(mirror.take(), (Told{.inserted = 1, .changed = 1}));
}

TEST_F(LiveRowsTest, AlbumPageRowsFollowTheirTracks) {
  const qint64 first =
      insertTrack("Suite", "Band", "Prelude", {}, MediaLocation::external, [](TracksCompanion& c) {
        c.trackNumber = 1;
        c.work = QString("Suite No. 1");
        c.composer = QString("Bach");
      });
  insertTrack("Suite", "Band", "Allemande", {}, MediaLocation::external, [](TracksCompanion& c) {
    c.trackNumber = 2;
    c.work = QString("Suite No. 1");
    c.composer = QString("Bach");
  });
  insertTrack("Suite", "Band", "Coda", {}, MediaLocation::external,
              [](TracksCompanion& c) { c.trackNumber = 3; });
  // The suite was inserted after SetUp had loaded the catalogue, so the catalogue is loaded anew
  // before the album is looked up.
  restart();
  const TracksState loaded = catalogue();
  const auto suite = std::find_if(loaded.albums.begin(), loaded.albums.end(),
                                  [](const Album& a) { return a.title == "Suite"; });
  ASSERT_NE(suite, loaded.albums.end());
  const Album album = *suite;
  // An editable copy from which the variants below are made. The name hides the fixture's tracks()
  // for the rest of this test.
  const std::vector<Track> tracks = album.tracks.toVector();
  // The steps select this id and expect "Prelude" to be marked, so the album must list it first.
  ASSERT_EQ(tracks.front().id, first);
  const auto albumOf = [](std::vector<Track> t) { return Album::fromTracks(t, true, {}); };
  const auto rated = [&] {
    std::vector<Track> t = tracks;
    // Index 2 is "Coda". The stored 255 is shown as 5 stars, and a track without a rating shows as
    // -1.
    t[2].rating = 255;
    return albumOf(t);
  }();
  // Drops "Allemande" from the unrated tracks. Coming after the rated album, this changes two
  // remaining rows: the heading's count falls from 2 to 1, and "Coda" moves from position 2 to 1
  // and loses its stars, which is still one changed row.
  const auto without = [&] {
    std::vector<Track> t = tracks;
    t.erase(t.begin() + 1);
    return albumOf(t);
  }();

  AlbumViewRowsModel rows;
  // Filled before the mirror is attached, so the first step is measured against the complete,
  // unrated album.
  rows.setAlbum(album, false, {});
  ModelMirror mirror(rows, [](const QModelIndex& i) {
    const QString kind = i.data(AlbumViewRowsModel::KindRole).toString();
    if (kind == "work")
      return "work " + i.data(AlbumViewRowsModel::WorkRole).toString() + " " +
             QString::number(i.data(AlbumViewRowsModel::WorkTrackIdsRole).toList().size());
    return i.data(AlbumViewRowsModel::TitleRole).toString() + " " +
           i.data(AlbumViewRowsModel::StarsRole).toString() + " @" +
           i.data(AlbumViewRowsModel::PositionRole).toString() +
           (i.data(AlbumViewRowsModel::SelectedRole).toBool() ? " selected" : "");
  });
  // One call of setAlbum with the rows it should leave. The counts in told are relative to the
  // step before, so inserting or reordering steps changes the expectations that follow.
  struct Step {
    const char* name;
    Album album;
    bool collapsed;
    QSet<qint64> selected;
    QStringList rows;
    Told told;
  };
  // Collapsing removes two rows, "Prelude" and "Coda", although "Coda" has no work. Opening with
  // the full album inserts three tracks and changes the heading, whose count returns from 1 to 2.
  const std::vector<Step> steps = {
      {"a track rated",
       rated,
       false,
       {},
       {"work Suite No. 1 2", "Prelude -1 @0", "Allemande -1 @1", "Coda 5 @2"},
       {.changed = 1}},
      {"the same album again",
       rated,
       false,
       {},
       {"work Suite No. 1 2", "Prelude -1 @0", "Allemande -1 @1", "Coda 5 @2"},
       {}},
      {"a track selected",
       rated,
       false,
       {first},
       {"work Suite No. 1 2", "Prelude -1 @0 selected", "Allemande -1 @1", "Coda 5 @2"},
       {.changed = 1}},
      {"a track gone: its row, and the work's count and the next position",
       without,
       false,
       {first},
       {"work Suite No. 1 1", "Prelude -1 @0 selected", "Coda -1 @1"},
       {.removed = 1, .changed = 2}},
      {"works collapsed", without, true, {first}, {"work Suite No. 1 1"}, {.removed = 2}},
      {"works opened",
       album,
       false,
       {},
       {"work Suite No. 1 2", "Prelude -1 @0", "Allemande -1 @1", "Coda -1 @2"},
       {.inserted = 3, .changed = 1}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The model updates within this call, so the rows are compared at once without waiting.
    rows.setAlbum(step.album, step.collapsed, step.selected);
    EXPECT_EQ(mirror.now(), step.rows);
    EXPECT_EQ(mirror.rows(), step.rows) << "the signals told other rows";
    EXPECT_EQ(mirror.take(), step.told);
  }
}

namespace {

// The model tester's findings (it reports by warnings of its own category), gathered while it
// lives; every other message goes on as before.
class ModelTesterFindings {
 public:
  ModelTesterFindings() {
    // Set before the handler is installed, because the static handler reaches the list through
    // this pointer and a message can arrive as soon as it is in place. The destructor undoes the
    // two steps in reverse order.
    active_ = this;
    previous_ = qInstallMessageHandler(&handle);
  }
  ~ModelTesterFindings() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  const QStringList& findings() const { return findings_; }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The category may be null, so it is tested before the comparison. Debug messages of the
    // tester's category are passed on and do not count as findings.
    if (context.category && qstrcmp(context.category, "qt.modeltest") == 0 && type != QtDebugMsg) {
      active_->findings_ << text;
      return;
    }
    if (active_->previous_) active_->previous_(type, context, text);
  }
  // Qt takes a plain function as message handler, which has no object of its own, so the current
  // collector is kept here. One can be active at a time.
  static inline ModelTesterFindings* active_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  QStringList findings_;
};

}  // namespace

TEST_F(LiveRowsTest, TheWorksListFollowsItsWorksRowByRow) {
  // The returned callback keeps the two pointers, not copies of the text, so it is meant for
  // string literals, which outlive the call.
  const auto withWork = [](const char* work, const char* composer) {
    return [work, composer](TracksCompanion& c) {
      c.work = QString(work);
      c.composer = QString(composer);
    };
  };
  const qint64 mozart = insertTrack("Requiem", "Choir", "Introitus", {}, MediaLocation::external,
                                    withWork("Requiem", "Mozart"));
  insertTrack("Messa", "Choir", "Dies irae", {}, MediaLocation::external,
              withWork("Requiem", "Verdi"));
  const qint64 mass = insertTrack("Mass", "Choir", "Kyrie", {}, MediaLocation::external,
                                  withWork("Mass in B minor", "Bach"));
  // A second track of Mozart's "Requiem" keeps that work in the list when a later step gives the
  // first track to Verdi. Without it that step would remove a row instead of moving one.
  const qint64 laterMozart = insertTrack("Requiem", "Choir", "Sequentia", {},
                                         MediaLocation::external, withWork("Requiem", "Mozart"));
  container->invalidate(tracksProvider);
  catalogue();

  // Declared before the model and the mirror, so it gathers from their first signal on and
  // outlives the mirror.
  ModelTesterFindings findings;
  auto* works = qobject_cast<WorksListModel*>(loader->create("import Sorvella\nWorksListModel {}"));
  ASSERT_TRUE(works) << loader->errors().toStdString();
  ModelMirror mirror(*works, [](const QModelIndex& i) {
    return i.data(WorksListModel::WorkRole).toString() + "/" +
           i.data(WorksListModel::ComposerRole).toString();
  });
  // A title shared by two composers gives two rows. Titles are sorted, but composers under one
  // title follow their tracks: Verdi comes ahead of Mozart once the first "Requiem" track is his.
  const QStringList first{"Mass in B minor/Bach", "Requiem/Mozart", "Requiem/Verdi"};
  waitUntil([&] { return mirror.now() == first; });
  ASSERT_EQ(mirror.now(), first);
  mirror.take();

  // Rows are changed in the catalogue behind the notifier, which then loads it again.
  const auto reloaded = [&](const QString& sql, std::vector<platform::SqlValue> args = {}) {
    return [this, sql, args] {
      execute(sql, args);
      container->invalidate(tracksProvider);
    };
  };
  // Filled in by the step that adds the work, and still 0 while the list of steps is being built.
  // The renaming step therefore wraps its call in a lambda that reads the id when it runs; passing
  // it directly would bind 0 and match no track.
  qint64 goldberg = 0;
  // Each step starts from the rows the previous one left. The filter "req" stays set from its step
  // to the end, so later renames show as one row inserted or removed, not as a reset. It ignores
  // case, since it finds "Requiem".
  const std::vector<ChangeStep> steps = {
      {"a counted play and a rating",
       [&] {
         await(tracks().incrementPlayCount(mozart));
         await(tracks().setRating({mass}, 4));
       },
       first,
       {}},
      {"a new work",
       [&] {
         goldberg = insertTrack("Variations", "Harpsichord", "Aria", {}, MediaLocation::external,
                                withWork("Goldberg Variations", "Bach"));
         container->invalidate(tracksProvider);
       },
       {"Goldberg Variations/Bach", "Mass in B minor/Bach", "Requiem/Mozart", "Requiem/Verdi"},
       {.inserted = 1}},
      {"the only track of a work deleted",
       reloaded("DELETE FROM tracks WHERE id = ?", {mass}),
       {"Goldberg Variations/Bach", "Requiem/Mozart", "Requiem/Verdi"},
       {.removed = 1}},
      {"the first track of a title now by another composer: the same works, reordered",
       reloaded("UPDATE tracks SET composer = 'Verdi' WHERE id = ?", {mozart}),
       {"Goldberg Variations/Bach", "Requiem/Verdi", "Requiem/Mozart"},
       {.moved = 1}},
      {"a new filter: the rows are made anew",
       [&] { works->setFilter("req"); },
       {"Requiem/Verdi", "Requiem/Mozart"},
       {.resets = 1}},
      {"a work renamed into the filter",
       [&] { reloaded("UPDATE tracks SET work = 'Goldberg Requiem' WHERE id = ?", {goldberg})(); },
       {"Goldberg Requiem/Bach", "Requiem/Verdi", "Requiem/Mozart"},
       {.inserted = 1}},
      {"a work renamed out of the filter",
       reloaded("UPDATE tracks SET work = 'Mass in C' WHERE id = ?", {laterMozart}),
       {"Goldberg Requiem/Bach", "Requiem/Verdi"},
       {.removed = 1}},
      {"every work gone", reloaded("UPDATE tracks SET work = NULL"), {}, {.removed = 2}},
  };
  for (const ChangeStep& step : steps) {
    SCOPED_TRACE(step.name);
    applyStep(mirror, step);
    // Compared exactly, so the first step, with an empty expectation, demands that a play and a
    // rating send no signal to this list.
    EXPECT_EQ(mirror.take(), step.told);
    EXPECT_EQ(works->count(), step.rows.size());
  }
  EXPECT_TRUE(works->noWorks());
  // Comes last, so that it covers every insertion, removal, move and reset above. A failure prints
  // the tester's own messages.
  EXPECT_EQ(findings.findings(), QStringList());
}
