/*
 * Checks the state object behind the settings page without any QML: setters write the row, getters
 * show the row or a default, and the split characters take a path of their own.
 * editSplitCharacters checks a text as it is typed and stores it after a pause, while
 * flushSplitCharacters stores it without waiting. Updates pass through an asynchronous notifier,
 * so tests call applied() or poll before they read the settings or the file. The last two tests
 * count how often a change makes the track catalogue load again.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "features/settings/settings_state.h"
#include "providers/tracks.h"
#include "tests/app/features/settings/settings_fixture.h"

using namespace sorvella;
using sorvella::test::await;
using sorvella::test::drainEvents;
using sorvella::test::waitUntil;

namespace {

class SettingsStateTest : public test::SettingsFixture {
 protected:
  // Waits until the settings notifier has applied every update started so far.
  void applied() {
    // The first drain lets queued updates begin, the wait covers the notifier's own future, and
    // the second drain delivers what follows from it to the listeners.
    drainEvents();
    await(container->readFuture(appStatePersistenceProvider));
    drainEvents();
  }

  // Counts the catalogue loads that start from now on.
  std::function<int()> countCatalogueLoads() {
    // The listener and the returned function share this count, and both are used after this call
    // has ended, so it cannot be a local int.
    auto loads = std::make_shared<int>(0);
    subscription =
        container->listen(tracksProvider, [loads](const auto& previous, const auto& next) {
          // Only the step into loading counts. A loading value that follows another loading value
          // belongs to the same load, and having no previous value is treated as not loading.
          if (next.isLoading() && (!previous || !previous->isLoading())) ++*loads;
        });
    return [loads] { return *loads; };
  }
  // As a member of the derived fixture it is destroyed before the base's container, which it
  // listens to.
  platform::Subscription subscription;
};

}  // namespace

TEST_F(SettingsStateTest, ControlsWriteTheRowAsSpecified) {
  struct Case {
    const char* name;
    std::function<void(SettingsState&)> act;
    std::function<void(const AppStatePersistenceData&)> check;
  };
  // The cases run in this order on one state and one row, so they build on each other: "group on"
  // has something to change because "group off" ran before it, and the blank text replaces the
  // characters stored by the case above it.
  const std::vector<Case> cases{
      {"group off", [](SettingsState& s) { s.setGroupByAlbumArtist(false); },
       [](const auto& r) { EXPECT_EQ(r.groupByAlbumArtist, 0); }},
      {"group on", [](SettingsState& s) { s.setGroupByAlbumArtist(true); },
       [](const auto& r) { EXPECT_EQ(r.groupByAlbumArtist, 1); }},
      {"split off", [](SettingsState& s) { s.setSplitTags(false); },
       [](const auto& r) { EXPECT_EQ(r.splitTags, 0); }},
      {"characters trimmed",
       [](SettingsState& s) {
         // Only the ends are trimmed: the two leading spaces and the trailing space and tab go,
         // while the spaces between the characters stay.
         s.editSplitCharacters("  ; | , \t");
         s.flushSplitCharacters();
       },
       [](const auto& r) { EXPECT_EQ(r.splitTagsCharacters, QString("; | ,")); }},
      {"blank characters are null",
       [](SettingsState& s) {
         // Three spaces trim to nothing, which is stored as null and not as an empty text.
         s.editSplitCharacters("   ");
         s.flushSplitCharacters();
       },
       [](const auto& r) { EXPECT_EQ(r.splitTagsCharacters, std::nullopt); }},
      {"grid size to the right end", [](SettingsState& s) { s.setAlbumGridSize(6.0); },
       [](const auto& r) { EXPECT_EQ(r.albumGridSize, 6); }},
      {"grid size truncated", [](SettingsState& s) { s.setAlbumGridSize(2.7); },
       [](const auto& r) { EXPECT_EQ(r.albumGridSize, 2); }},
      {"dark theme", [](SettingsState& s) { s.selectTheme("dark"); },
       [](const auto& r) { EXPECT_EQ(r.theme, QString("dark")); }},
      {"blue swatch", [](SettingsState& s) { s.selectColor(SettingsState::swatchColors().at(1)); },
       [](const auto& r) { EXPECT_EQ(r.themeColor, QString("#ff2196f3")); }},
  };
  start();
  SettingsState state(nullptr, container.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act(state);
    applied();
    c.check(settings());
    // The same check runs on the settings in memory and on the row in the file, so a change that
    // reached only one of them fails.
    c.check(storedRow());
  }
}

// A text that is no valid set of characters shows why in the field and is not stored; the next
// valid one is, and clears the message.
TEST_F(SettingsStateTest, SplitCharactersThatAreNoValidSetAreNotStored) {
  start();
  SettingsState state(nullptr, container.get());
  // A valid set is stored first, so that the refused text below has a value it could wrongly
  // replace.
  state.editSplitCharacters(";|");
  state.flushSplitCharacters();
  applied();
  EXPECT_EQ(storedRow().splitTagsCharacters, QString(";|"));

  // The text is a backslash and a "d" after the two separators. It is refused as soon as it is
  // edited, before anything tries to store it.
  state.editSplitCharacters(";|\\d");
  EXPECT_FALSE(state.splitCharactersError().isEmpty());
  state.flushSplitCharacters();
  applied();
  EXPECT_EQ(storedRow().splitTagsCharacters, QString(";|"));

  // A backslash followed by "t" is accepted, and the row keeps those two characters as typed
  // instead of a real tab.
  state.editSplitCharacters(";|\\t");
  EXPECT_EQ(state.splitCharactersError(), QString());
  state.flushSplitCharacters();
  applied();
  EXPECT_EQ(storedRow().splitTagsCharacters, QString(";|\\t"));
}

TEST_F(SettingsStateTest, ShownValuesAndTheirDefaults) {
  start();
  SettingsState state(nullptr, container.get());
  // The getters are read only after the row has loaded, so the values below belong to a new row
  // and not to a state still waiting for it.
  waitUntil([&] { return state.loaded(); });
  EXPECT_TRUE(state.groupByAlbumArtist());
  EXPECT_TRUE(state.splitTags());
  EXPECT_EQ(state.albumGridSize(), 3);
  EXPECT_EQ(state.theme(), "system");
  EXPECT_EQ(state.themeColor(), "");  // no swatch marked
  EXPECT_EQ(state.initialSplitCharacters(), "");

  QSignalSpy changed(&state, &SettingsState::changed);
  state.selectTheme("dark");
  state.selectColor(SettingsState::swatchColors().at(1));
  test::waitForSignal(changed);
  // The first signal may belong to the theme alone. The colour was selected last, so its arrival
  // is awaited before the theme is compared.
  waitUntil([&] { return state.themeColor() == "#ff2196f3"; });
  EXPECT_EQ(state.theme(), "dark");
}

TEST_F(SettingsStateTest, SwatchesAreTheSixteenOpaqueMaterialColours) {
  const auto& colors = SettingsState::swatchColors();
  ASSERT_EQ(colors.size(), 16);
  QStringList hex;
  for (const QColor& c : colors) hex << SettingsState().hexOf(c);
  // Eight digits with the alpha first, so a leading "ff" means opaque. The order counts as well:
  // other tests pick blue by its index, 1.
  EXPECT_EQ(hex, (QStringList{"#ffffc107", "#ff2196f3", "#ff607d8b", "#ff00bcd4", "#ffff5722",
                              "#ff673ab7", "#ff4caf50", "#ff9e9e9e", "#ff3f51b5", "#ff03a9f4",
                              "#ff8bc34a", "#ffff9800", "#ffe91e63", "#ff9c27b0", "#fff44336",
                              "#ff009688"}));
}

TEST_F(SettingsStateTest, TheFieldStartsFromTheStoredCharactersAndKeepsItsOwnText) {
  start();
  {
    SettingsState first(nullptr, container.get());
    // There is no flush here: the text is still waiting when the scope ends, so only the
    // destructor can store it.
    first.editSplitCharacters(" ;| ");
  }  // a page that goes stores what was typed
  applied();
  SettingsState state(nullptr, container.get());
  EXPECT_EQ(state.initialSplitCharacters(), ";|");
  state.editSplitCharacters("/");
  state.flushSplitCharacters();
  applied();
  // The starting text stays what it was when this state was made, although the row now holds "/".
  // Following the row would put the stored text back into a field the user is typing in.
  EXPECT_EQ(state.initialSplitCharacters(), ";|");
  EXPECT_EQ(storedRow().splitTagsCharacters, QString("/"));
}

TEST_F(SettingsStateTest, TypingReloadsTheCatalogueOnceAfterAPause) {
  start();
  // The first load is finished before counting begins, so only reloads caused by the edits are
  // counted.
  await(container->readFuture(tracksProvider));
  drainEvents();
  const auto loads = countCatalogueLoads();
  SettingsState state(nullptr, container.get());
  // Four edits without a return to the event loop stand for quick typing; only the last, "; |/",
  // is to reach the row.
  for (const char* text : {";", "; ", "; |", "; |/"}) state.editSplitCharacters(QString(text));
  drainEvents();
  EXPECT_EQ(loads(), 0);  // still typing
  waitUntil([&] { return settings().splitTagsCharacters == QString("; |/"); });
  await(container->readFuture(tracksProvider));
  drainEvents();
  EXPECT_EQ(loads(), 1);
}

TEST_F(SettingsStateTest, EachCheckboxChangeReloadsTheCatalogueOnce) {
  start();
  await(container->readFuture(tracksProvider));
  drainEvents();
  const auto loads = countCatalogueLoads();
  SettingsState state(nullptr, container.get());
  // Splitting is on by default, so switching it off is a real change.
  state.setSplitTags(false);
  applied();
  await(container->readFuture(tracksProvider));
  drainEvents();
  EXPECT_EQ(loads(), 1);
  state.setGroupByAlbumArtist(false);
  applied();
  await(container->readFuture(tracksProvider));
  drainEvents();
  // The count runs on from the first change, so 2 means one more reload.
  EXPECT_EQ(loads(), 2);
}
