/*
 * Drives the stored settings row through a real catalogue file, from first load to queued changes,
 * flushes and retries, and checks the pure functions that derive split characters, brightness and
 * navigation keys from a row. An update passes through three stages that the tests wait for
 * separately: it is queued, then applied to the notifier's value, then written to the table.
 * Waiting for one stage says nothing of the next, so a test that restarts or reads the table must
 * first let the write finish. A restart over the same file shows what was really stored, since the
 * new container holds no earlier value.
 */
#include <QSignalSpy>
#include <chrono>
#include <memory>

#include "tests/app/providers/catalogue_fixture.h"

using namespace sorvella;
using namespace sorvella::test;
using K = NavigationKey;

namespace {

class SettingsRowTest : public CatalogueProvidersTest {
 protected:
  // Updates of the settings table that reached the database since the spy was made.
  static int settingsWrites(const QSignalSpy& spy) {
    // One signal can carry updates of several tables, so each entry is looked at. Only updates
    // count: the insert of the default row on a first start is not a write here.
    int n = 0;
    for (const QList<QVariant>& call : spy) {
      for (const auto& u : call.at(0).value<platform::TableUpdates>()) {
        if (u.table == QLatin1String("app_state_persistence") &&
            u.kind == platform::UpdateKind::Update)
          ++n;
      }
    }
    return n;
  }
};

// Builds a row in memory for the pure functions, with no database behind it. Without an argument
// the function is empty, and the check below keeps it from being called, which would throw.
AppStatePersistenceData row(std::function<void(AppStatePersistenceData&)> change = {}) {
  AppStatePersistenceData d;
  d.id = 1;
  if (change) change(d);
  return d;
}

}  // namespace

TEST_F(SettingsRowTest, FirstStartInsertsTheDefaultsReadsThemBackAndWritesThemOnce) {
  // Made before the first read, which starts the load; a spy made later could miss the write.
  QSignalSpy spy(&db->database(), &platform::Database::tablesUpdated);
  const AppStatePersistenceData d = settingsRow();
  EXPECT_GT(d.id, 0);
  EXPECT_EQ(d.collapseSidebar, 0);
  EXPECT_EQ(d.groupByAlbumArtist, 1);
  EXPECT_EQ(d.splitTags, 1);
  EXPECT_EQ(d.startSyncServerAutomatically, 0);
  EXPECT_FALSE(d.theme || d.rootSections || d.splitTagsCharacters || d.windowWidth);
  // The wait ends as soon as one write is seen, so the events are drained afterwards to give a
  // second, unwanted write the chance to show up.
  waitUntil([&] { return settingsWrites(spy) == 1; });
  drainEvents();
  EXPECT_EQ(settingsWrites(spy), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_state_persistence"), 1);

  restart();
  EXPECT_EQ(settingsRow(), d);  // read back, not inserted again
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_state_persistence"), 1);
}

// The row as read is written back behind the statements that its value lets start in the same
// turn (the catalogue's load), which would otherwise wait behind that write for the check of the
// catalogue's pages. It is still written once.
TEST_F(SettingsRowTest, TheRowAsReadIsWrittenBackBehindTheReadsItsValueStarts) {
  settingsRow();  // a stored row, as on every later start
  restart();
  QStringList order;
  // Connected only after the restart, which replaces the database object; a connection to the
  // earlier one would hear nothing of this run.
  QObject::connect(&db->database(), &platform::Database::tablesUpdated,
                   [&](const platform::TableUpdates& updates) {
                     for (const auto& u : updates)
                       if (u.table == QLatin1String("app_state_persistence")) order << "write";
                   });
  // Keeps the coroutine's task alive until the test ends, and also marks that the read has been
  // started, so later values do not start another.
  std::optional<QCoro::Task<void>> read;
  auto subscription = container->listen(
      appStatePersistenceProvider,
      [&](const auto&, const platform::AsyncValue<AppStatePersistenceData>& v) {
        if (!v.hasData() || read) return;
        // The database and the list are passed as parameters, not captured: the lambda is a
        // temporary that is gone when the coroutine resumes, while its parameters live in the
        // coroutine's frame.
        read = [](Db& db, QStringList& order) -> QCoro::Task<void> {
          auto reading = db.run([](platform::Connection& c) { return c.userVersion(); });
          co_await std::move(reading);
          order << "read";
        }(*db, order);
      });
  settingsRow();
  waitUntil([&] { return order.size() == 2; });
  drainEvents();
  EXPECT_EQ(order, (QStringList{"read", "write"}));
}

TEST_F(SettingsRowTest, UpdatesReturnFirstApplyInCallOrderAndTheRowEndsWithTheLast) {
  settingsRow();
  QList<qint64> seen;
  // The width is captured by value because the change runs after this call has returned, when the
  // parameter no longer exists.
  auto setWidth = [&](qint64 w) {
    return settings().updateValue([&seen, w](const AppStatePersistenceData& d) {
      seen << d.windowWidth.value_or(0);
      AppStatePersistenceData next = d;
      next.windowWidth = w;
      return next;
    });
  };
  await(setWidth(100));
  EXPECT_FALSE(
      container->read(appStatePersistenceProvider).value()->windowWidth);  // not yet applied
  await(setWidth(200));
  await(setWidth(300));
  waitUntil([&] { return seen.size() == 3; });
  EXPECT_EQ(seen, (QList<qint64>{0, 100, 200}));  // each sees the one before
  EXPECT_EQ(settingsRow().windowWidth, 300);
  drainEvents();
  restart();
  EXPECT_EQ(settingsRow().windowWidth, 300);
}

TEST_F(SettingsRowTest, UpdatesMadeWhileLoadingWaitForTheRow) {
  // Nothing read yet: the notifier is still loading when the update arrives.
  auto& n = settings();
  EXPECT_TRUE(container->read(appStatePersistenceProvider).isLoading());
  await(n.updateValue([](const AppStatePersistenceData& d) {
    AppStatePersistenceData next = d;
    next.theme = QStringLiteral("dark");
    return next;
  }));
  // A loading notifier has no value to dereference, so hasData is asked first.
  waitUntil([&] {
    return container->read(appStatePersistenceProvider).hasData() &&
           container->read(appStatePersistenceProvider).value()->theme == QStringLiteral("dark");
  });
}

TEST_F(SettingsRowTest, ASettingSetToNullIsStoredAsNull) {
  // Both fields are given a text first; otherwise the nulls found at the end could simply be those
  // of a fresh row.
  changeSettings([](auto& d) {
    d.lastFmSessionKey = QStringLiteral("secret");
    d.rootSections = QStringLiteral("tracks,albums");
  });
  changeSettings([](auto& d) {
    d.lastFmSessionKey.reset();
    d.rootSections.reset();
  });
  drainEvents();
  restart();
  const auto d = settingsRow();
  EXPECT_FALSE(d.lastFmSessionKey);
  EXPECT_FALSE(d.rootSections);
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_state_persistence WHERE last_fm_session_key IS NULL"),
            1);
}

// Only 1 turns into 0; another number counts as not collapsed and turns into 1. The start value 5
// shows this: a plain logical not would give 0.
TEST_F(SettingsRowTest, ToggleSidebarCollapse) {
  for (const auto& [before, after] :
       std::vector<std::pair<qint64, qint64>>{{0, 1}, {1, 0}, {5, 1}}) {
    changeSettings([before = before](auto& d) { d.collapseSidebar = before; });
    await(settings().toggleSidebarCollapse());
    waitUntil([&] { return settingsRow().collapseSidebar == after; });
  }
}

TEST_F(SettingsRowTest, TwoRowsFailTheLoadAndUpdatesAreDroppedWithAnError) {
  // Both rows go in before anything reads the settings, so the first load already meets two.
  execute("INSERT INTO app_state_persistence DEFAULT VALUES");
  execute("INSERT INTO app_state_persistence DEFAULT VALUES");
  EXPECT_THROW(settingsRow(), std::runtime_error);
  EXPECT_TRUE(container->read(appStatePersistenceProvider).hasError());
  bool called = false;
  // The await returns normally even though the load failed; the drop shows only in the log, and
  // the change is not called.
  await(settings().updateValue([&](const AppStatePersistenceData& d) {
    called = true;
    return d;
  }));
  waitUntil([&] { return !log->errors().isEmpty(); });
  EXPECT_FALSE(called);
  EXPECT_TRUE(log->errors().last().contains("settings change was dropped"));
}

// A change that throws is that change's failure alone: the changes after it still apply and
// reach the row.
TEST_F(SettingsRowTest, AChangeThatThrowsDoesNotStopTheChangesAfterIt) {
  settingsRow();
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void. The exception does not come out of the await, only into the log.
  await(settings().updateValue([](const AppStatePersistenceData&) -> AppStatePersistenceData {
    throw std::runtime_error("a broken change");
  }));
  waitUntil([&] { return !log->errors().isEmpty(); });
  EXPECT_TRUE(log->errors().last().contains("a broken change"));
  changeSettings([](auto& d) { d.theme = QStringLiteral("dark"); });
  // changeSettings waits only until the change has run, so the write is awaited here before the
  // restart discards the notifier.
  waitUntil([&] { return settings().written(); });
  restart();
  EXPECT_EQ(settingsRow().theme, QStringLiteral("dark"));
}

// Before the program ends, changes still queued (a window moved a moment before quitting) are
// applied and written, without the event loop's help.
TEST_F(SettingsRowTest, AFlushAppliesAndWritesTheQueuedChangesAtOnce) {
  settingsRow();
  waitUntil([&] { return settings().written(); });
  for (const qint64 x : {10, 20, 321}) {
    // Nothing is awaited between these calls and the flush, so the changes are still queued when
    // it begins.
    settings().updateValue([x](const AppStatePersistenceData& d) {
      AppStatePersistenceData next = d;
      next.windowX = x;
      return next;
    });
  }
  EXPECT_TRUE(settings().flushBlocking(std::chrono::seconds(10)));
  EXPECT_TRUE(settings().written());
  // A separate connection sees only what has been committed to the file, so 321 proves the last
  // change was stored and not just held in memory.
  platform::Connection other(dir.filePath("catalogue.sqlite"));
  qint64 stored = 0;
  other.query("SELECT window_x FROM app_state_persistence", {},
              [&](const platform::Statement& s) { stored = s.intAt(0); });
  EXPECT_EQ(stored, 321);
}

// A write the database refuses (here a trigger; in life a lock held longer than the wait, a
// full disk) is tried again until the row holds the value the screen shows.
TEST_F(SettingsRowTest, ARefusedWriteIsTriedAgainUntilTheRowHoldsTheChange) {
  AppStatePersistence::setRetryDelayForTesting(std::chrono::milliseconds(20));
  // A shared_ptr runs its deleter even for a null pointer, so the delay is set back to one second
  // however the test is left.
  const std::shared_ptr<void> restore(nullptr, [](void*) {
    AppStatePersistence::setRetryDelayForTesting(std::chrono::seconds(1));
  });
  settingsRow();
  // The write that follows the load must be done before the trigger exists, or it would be refused
  // instead of the change under test.
  waitUntil([&] { return settings().written(); });
  execute(
      "CREATE TRIGGER refuse BEFORE UPDATE ON app_state_persistence "
      "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END");
  changeSettings([](auto& d) { d.collapseSidebar = 1; });
  waitUntil([&] { return log->errors().join('\n').contains("refused for the test"); });
  // The notifier already holds 1 while the table keeps 0, as ABORT undoes the refused statement.
  EXPECT_FALSE(settings().written());
  EXPECT_EQ(count("SELECT collapse_sidebar FROM app_state_persistence"), 0);

  execute("DROP TRIGGER refuse");
  // No further change is made after the trigger is gone, so only a repeated attempt can bring the
  // row to 1.
  waitUntil([&] { return settings().written(); });
  EXPECT_EQ(count("SELECT collapse_sidebar FROM app_state_persistence"), 1);
}

TEST(SplitCharacters, FollowTheSwitchAndTheStoredCharacters) {
  struct Case {
    qint64 splitTags;
    std::optional<QString> characters;
    QString expected;
  };
  // Any switch value but 1 gives no characters, so 2 acts like 0. Null, empty or blank text falls
  // back to the defaults, but spaces around a real character stay. Adjacent "[]" pairs are
  // removed, so "a[]b[]" becomes "ab", while "[ ]" is kept because its brackets do not touch.
  const std::vector<Case> cases = {
      {0, QString(";"), ""},
      {0, std::nullopt, ""},
      {1, std::nullopt, kDefaultSplitCharacters},
      {1, QString(""), kDefaultSplitCharacters},
      {1, QString("   "), kDefaultSplitCharacters},
      {1, QString(" ; "), " ; "},
      {1, QString("[];"), ";"},
      {1, QString("a[]b[]"), "ab"},
      {1, QString("[ ]"), "[ ]"},
      {2, QString(";"), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitCharacters(row([&](auto& d) {
                d.splitTags = c.splitTags;
                d.splitTagsCharacters = c.characters;
              })),
              c.expected);
  }
  EXPECT_EQ(kDefaultSplitCharacters.size(), 9);
}

TEST(Brightness, StoredThemeOrThePlatform) {
  // The platform's brightness is the opposite of the stored one, so the result can only come from
  // the row. With "system", no theme or no row at all, it comes from the platform.
  EXPECT_EQ(brightnessOf(row([](auto& d) { d.theme = "light"; }), Brightness::dark),
            Brightness::light);
  EXPECT_EQ(brightnessOf(row([](auto& d) { d.theme = "dark"; }), Brightness::light),
            Brightness::dark);
  EXPECT_EQ(brightnessOf(row([](auto& d) { d.theme = "system"; }), Brightness::dark),
            Brightness::dark);
  EXPECT_EQ(brightnessOf(row(), Brightness::light), Brightness::light);
  EXPECT_EQ(brightnessOf(std::nullopt, Brightness::dark), Brightness::dark);
}

TEST(NavigationOfTheRow, PrimaryAndOverflowKeys) {
  const auto defaults = navigation_keys::defaultAll();
  const auto none = row();
  EXPECT_EQ(primaryKeysOf(none, 1024), defaults);
  // A narrow width shows the first four keys and then more; the overflow starts at the fifth,
  // hence mid(4).
  EXPECT_EQ(primaryKeysOf(none, 400),
            (QList<K>{K::home, K::collections, K::albums, K::search, K::more}));
  EXPECT_TRUE(overflowKeysOf(none, 1024).isEmpty());
  EXPECT_EQ(overflowKeysOf(none, 400), defaults.mid(4));

  const auto stored = row([](auto& d) { d.rootSections = "tracks,albums"; });
  // Stored keys come first in their stored order, then the remaining defaults in theirs, without
  // repeats.
  QList<K> wide = {K::tracks, K::albums};
  for (K k : defaults) {
    if (!wide.contains(k)) wide << k;
  }
  // The widths 600 and 599 pin the boundary: 600 still shows every key, 599 already cuts to four
  // and more.
  EXPECT_EQ(primaryKeysOf(stored, 600), wide);
  EXPECT_EQ(primaryKeysOf(stored, 599),
            (QList<K>{K::tracks, K::albums, K::home, K::collections, K::more}));
  EXPECT_FALSE(overflowKeysOf(stored, 599).contains(K::tracks));

  // Key names are matched with their case, so "Tracks" is as unknown as "bogus", and a text with
  // no known key gives the default order.
  for (const QString& unknown : {QString("bogus,Tracks"), QString("")}) {
    EXPECT_EQ(primaryKeysOf(row([&](auto& d) { d.rootSections = unknown; }), 1024), defaults);
  }
  // A stored key outside the navigation plays no part.
  EXPECT_EQ(primaryKeysOf(row([](auto& d) { d.rootSections = "sync,works"; }), 1024).first(),
            K::works);
}
