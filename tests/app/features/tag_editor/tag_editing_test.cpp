/*
 * Checks the state behind a tag editor: which tracks it takes from the catalogue, which of them
 * are current, what values they show and what an edit does. A test puts rows or scanned files into
 * the catalogue, opens the editor with initialize() and reads the result through its state. An
 * edit changes the shown texts at once and queues a write, which reaches the catalogue only when
 * the quiet period's timer runs out. The catalogue therefore has to be loaded before an editor is
 * opened, and one test shows what happens if it is not.
 */
#include "features/tag_editor/tag_editing.h"

#include <gtest/gtest.h>

#include "features/tracks_table/held_modifiers.h"
#include "providers/scanning.h"
#include "tests/app/providers/tag_write_fixture.h"

namespace sorvella::test {
namespace {

using Texts = QList<std::optional<QString>>;

// Gives each test an editor id of its own and keeps that editor alive through a subscription, so
// its state survives between the calls of a test.
class TagEditingTest : public TagWriteTest {
 protected:
  void SetUp() override {
    TagWriteTest::SetUp();
    editorId = nextTagEditorId();
    // The editor's member stays while the test holds it.
    subscription = container->listen(tagEditingProvider(editorId), [](const auto&, const auto&) {});
  }
  void TearDown() override {
    // The source of held keys is set through a free function and would outlive this test, so a
    // Shift held here must not reach the next one.
    setHeldModifiersSource({});
    // Let go before the base class takes down what it set up.
    subscription = {};
    TagWriteTest::TearDown();
  }
  TagEditing& editing() { return container->notifier(tagEditingProvider(editorId)); }
  // A reference to the live state: what is read through it changes with the next edit. A test that
  // needs the earlier state has to copy it.
  const TagEditorState& editor() { return editing().state(); }
  QList<qint64> ids(const QList<Track>& tracks) {
    QList<qint64> out;
    for (const Track& t : tracks) out << t.id;
    return out;
  }
  // Five rows, numbered 1 to 5, each with a file of its own, the catalogue loaded; their ids.
  QList<qint64> fiveTracks() {
    // Track number n is titled "Tn" and has no disc number, so expected texts follow from the
    // position: five[3] is "T4" with number 4.
    QList<qint64> out;
    for (int n = 1; n <= 5; ++n) {
      const QString file = dir.copyFixture("audio/bare.mp3", QString("music/T%1.mp3").arg(n));
      out << insertTrack("Album", "Artist", QString("T%1").arg(n), file, MediaLocation::external,
                         [n](TracksCompanion& c) { c.trackNumber = n; });
    }
    catalogue();
    return out;
  }
  void holdShift(bool held) {
    // The flag is captured by value, so changing the key's state takes another call.
    setHeldModifiersSource([held] { return held ? Qt::ShiftModifier : Qt::NoModifier; });
  }

  int editorId = 0;
  platform::Subscription subscription;
};

TEST_F(TagEditingTest, OpeningKeepsTheTracksTheCatalogueHoldsInTheGivenOrder) {
  const QList<qint64> five = fiveTracks();
  // 999'999 has no row and is dropped. The other two keep the order given, fourth before second,
  // and are not sorted by track number.
  editing().initialize({five[3], 999'999, five[1]});
  EXPECT_EQ(editor().trackIds, (QList<qint64>{five[3], five[1]}));
  EXPECT_EQ(ids(editor().tracks), (QList<qint64>{five[3], five[1]}));
  EXPECT_EQ(editor().currentTrackIds, (QList<qint64>{five[3], five[1]}));
  EXPECT_TRUE(editor().editAllTracks);
  EXPECT_EQ(editor().trackGlobalKeys.size(), 2);
  EXPECT_NE(editor().trackGlobalKeys[five[3]], editor().trackGlobalKeys[five[1]]);
  EXPECT_EQ(editor().valuesOf(TagField::title).value(five[3]), QString("T4"));
  EXPECT_EQ(editor().valuesOf(TagField::trackNumber).value(five[1]), QString("2"));
  EXPECT_EQ(editor().valuesOf(TagField::discNumber).value(five[1]), std::nullopt);

  // A second opening starts over with new keys.
  const QString key = editor().trackGlobalKeys[five[1]];
  editing().initialize({five[1]});
  EXPECT_NE(editor().trackGlobalKeys[five[1]], key);
}

// Just after a flush the catalogue reloads; an editor opened then uses the last catalogue
// instead of showing no tracks.
TEST_F(TagEditingTest, AnEditorOpenedWhileTheCatalogueReloadsShowsItsTracks) {
  const QList<qint64> five = fiveTracks();
  container->invalidate(tracksProvider);
  // Makes sure the reload is really under way; otherwise the test would pass without touching the
  // case it is about.
  ASSERT_TRUE(container->read(tracksProvider).isLoading());
  editing().initialize({five[0], five[2]});
  EXPECT_EQ(ids(editor().tracks), (QList<qint64>{five[0], five[2]}));
}

// The row is in the database, but the catalogue is not loaded here. The editor goes by the loaded
// catalogue and so finds nothing.
TEST_F(TagEditingTest, ACatalogueThatNeverLoadedHoldsNoTracks) {
  const qint64 a = insertTrack("Album", "Artist", "T1");
  editing().initialize({a});
  EXPECT_TRUE(editor().tracks.isEmpty());
  EXPECT_TRUE(editor().currentTrackIds.isEmpty());
}

// before prepares the selection without Shift, and shift applies to action alone. current lists
// the expected positions in selection order, so {3, 1} differs from {1, 3}.
struct SelectionCase {
  const char* name;
  std::function<void(TagEditing&, const QList<qint64>&)> before;
  bool shift;
  std::function<void(TagEditing&, const QList<qint64>&)> action;
  QList<int> current;  // positions among the five
  bool editAll;
};

// "All" is a state of its own and does not follow from what is current. A shift-click on one of
// five current tracks leaves all five current but turns it off, while giving all five ids without
// Shift turns it on. Turning it off falls back to the first track, even if the fifth was current
// before.
TEST_F(TagEditingTest, SelectionRules) {
  const QList<qint64> five = fiveTracks();
  const auto none = [](TagEditing&, const QList<qint64>&) {};
  const std::vector<SelectionCase> cases = {
      {"a chip alone",
       none,
       false,
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[2]}); },
       {2},
       false},
      {"a shift-click while all are current",
       none,
       true,
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[2]}); },
       {0, 1, 2, 3, 4},
       false},
      {"a shift-click adds to the current ones",
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[3]}); },
       true,
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[1]}); },
       {3, 1},
       false},
      {"all ids given",
       none,
       false,
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds(t); },
       {0, 1, 2, 3, 4},
       true},
      {"'All' off leaves the first",
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[4]}); },
       false,
       [](TagEditing& e, auto&) { e.toggleEditAllTracks(false); },
       {0},
       false},
      {"'All' on takes every track",
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[4]}); },
       false,
       [](TagEditing& e, auto&) { e.toggleEditAllTracks(true); },
       {0, 1, 2, 3, 4},
       true},
      {"next from the third",
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[2]}); },
       false,
       [](TagEditing& e, auto&) { EXPECT_EQ(e.nextTrack()->title, "T4"); },
       {3},
       false},
      {"next from the last",
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[4]}); },
       false,
       [](TagEditing& e, auto&) { EXPECT_FALSE(e.nextTrack()); },
       {4},
       false},
      {"previous from the last",
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[4]}); },
       false,
       [](TagEditing& e, auto&) { EXPECT_EQ(e.previousTrack()->title, "T4"); },
       {3},
       false},
      {"previous from the first",
       [](TagEditing& e, auto& t) { e.setCurrentTrackIds({t[0]}); },
       false,
       [](TagEditing& e, auto&) { EXPECT_FALSE(e.previousTrack()); },
       {0},
       false},
      {"no move with two current",
       [](TagEditing& e, auto& t) {
         e.setCurrentTrackIds({t[1], t[2]});
       },
       false,
       [](TagEditing& e, auto&) {
         // With two current there is no single position to move from, so both directions give
         // nothing and the selection stays.
         EXPECT_FALSE(e.nextTrack());
         EXPECT_FALSE(e.previousTrack());
       },
       {1, 2},
       false},
  };
  for (const SelectionCase& c : cases) {
    // Opening again makes all five current with "All" on, so no case depends on the one before it.
    editing().initialize(five);
    // Shift may still be held from the previous case, and would make the preparing call add to the
    // selection instead of replacing it.
    holdShift(false);
    c.before(editing(), five);
    holdShift(c.shift);
    c.action(editing(), five);
    QList<qint64> expected;
    for (int i : c.current) expected << five[i];
    EXPECT_EQ(editor().currentTrackIds, expected) << c.name;
    EXPECT_EQ(editor().editAllTracks, c.editAll) << c.name;
  }

  // In an editor of one track a click on its chip keeps "All" on.
  holdShift(false);
  editing().initialize({five[0]});
  editing().setCurrentTrackIds({five[0]});
  EXPECT_TRUE(editor().editAllTracks);
  EXPECT_EQ(editor().currentTrackIndex(), 0);
}

// Values read from real files of several formats: distinct texts in current order, null a
// value of its own.
TEST_F(TagEditingTest, CurrentValuesOverFilesOfSeveralFormats) {
  QList<LocatedMedia> media;
  for (const auto& [fixture, name] :
       std::vector<std::pair<QString, QString>>{{"tagged.flac", "m/a.flac"},
                                                {"tagged.m4a", "m/b.m4a"},
                                                {"tagged_v23.mp3", "m/c.mp3"},
                                                {"bare.mp3", "m/d.mp3"}}) {
    media << LocatedMedia{MediaLocation::external, dir.copyFixture("audio/" + fixture, name)};
  }
  EXPECT_TRUE(await(container->notifier(scanningProvider).scanMedia(media)).isEmpty());
  QList<qint64> order;
  for (const LocatedMedia& m : media) {
    // The scan assigns the ids, so they are looked up by path, in the order of the files.
    order << await(db->run([path = m.path](platform::Connection& c) {
               return db::Tracks::selectFirst(c, "SELECT * FROM tracks WHERE path = ?", {path});
             }))->id;
  }
  // The scan's result reaches the catalogue later than the database. An editor opened too early
  // would leave out tracks it does not find there.
  waitUntil([&] {
    return container->read(tracksProvider).hasData() &&
           container->read(tracksProvider).value()->tracksById.find(order[3]);
  });
  editing().initialize(order);
  ASSERT_EQ(editor().tracks.size(), 4);

  // Four tracks give three titles: a title shared by two files is listed once, at the place of its
  // first track.
  EXPECT_EQ(editor().currentValues(TagField::title),
            (Texts{QString("Tagged Title"), QString::fromUtf8("Čajovna – 東京"), QString("")}));
  EXPECT_EQ(editor().currentValues(TagField::flagCompilation), (Texts{QString("1"), std::nullopt}));
  EXPECT_EQ(editor().currentValues(TagField::year),
            (Texts{QString("1987"), QString("2001"), std::nullopt}));
  editing().setCurrentTrackIds({order[0], order[1]});
  EXPECT_EQ(editor().currentValues(TagField::album), (Texts{QString("Tagged Album")}));
  // Without current tracks the list is empty. It does not hold a single null, which would mean
  // that a track has no value.
  editing().setCurrentTrackIds({});
  EXPECT_TRUE(editor().currentValues(TagField::album).isEmpty());
}

TEST_F(TagEditingTest, EditsChangeTheShownTextsAndQueueOneWrite) {
  const QList<qint64> five = fiveTracks();
  editing().initialize(five);
  // All five tracks are current, but the ids given take precedence, so only the fourth and second
  // change.
  await(editing().updateTracks(TagField::work, QString("Opus"), QList<qint64>{five[3], five[1]}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(editor().valuesOf(TagField::work).value(five[i]),
              (i == 1 || i == 3) ? std::optional<QString>("Opus") : std::nullopt)
        << i;
  }
  // One edit makes one write carrying both ids, not one write per track.
  ASSERT_EQ(queue().pendingWrites.size(), 1);
  EXPECT_EQ(queue().pendingWrites[0],
            (PendingTagWrite{TagField::work, {five[3], five[1]}, QString("Opus")}));

  // Without ids the current tracks; the empty text stays a text.
  editing().setCurrentTrackIds({five[0], five[4]});
  await(editing().updateTracks(TagField::title, QString("")));
  EXPECT_EQ(editor().valuesOf(TagField::title).value(five[0]), QString(""));
  EXPECT_EQ(editor().valuesOf(TagField::title).value(five[1]), QString("T2"));
  EXPECT_EQ(queue().pendingWrites.last().ids, (QList<qint64>{five[0], five[4]}));

  // No current track: no text changes, a write for no ids is still queued.
  editing().setCurrentTrackIds({});
  // A copy on purpose: a reference would be compared with itself and could not show a change.
  const TagEditorState before = editor();
  await(editing().updateTracks(TagField::genre, QString("Folk")));
  EXPECT_EQ(editor(), before);
  EXPECT_EQ(queue().pendingWrites.last(), (PendingTagWrite{TagField::genre, {}, QString("Folk")}));

  // The queued writes land after the quiet period; the editor keeps its own texts.
  editing().setCurrentTrackIds({five[2]});
  await(editing().updateTracks(TagField::title, QString("Renamed")));
  // Ends the quiet period by hand instead of waiting for it.
  expireLastTimer();
  EXPECT_EQ(storedTrack(five[2])->title, "Renamed");
  // The first edit of this test was still pending, so one expiry writes it along with the latest
  // one.
  EXPECT_EQ(storedTrack(five[1])->work, QString("Opus"));
  // The editor's track list stays as it was when opened; edited texts are kept apart and read
  // through valuesOf().
  EXPECT_EQ(editor().tracks[2].title, "T3");
}

}  // namespace
}  // namespace sorvella::test
