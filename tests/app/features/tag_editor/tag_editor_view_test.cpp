// The tag editor page offscreen over a real catalogue, real audio files and a stand-in zenity.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "features/tag_editor/tag_editor_page_state.h"
#include "features/tracks_table/held_modifiers.h"
#include "providers/track_art.h"
#include "src/bridge/api/pictures.h"
#include "tests/app/providers/tag_write_fixture.h"
#include "tests/harness/qml_loader.h"

namespace sorvella::test {
namespace {

// Prints the file named in $STANDIN_OUTPUT, as zenity prints the chosen path.
constexpr char kZenity[] = R"sh(#!/bin/sh
cat "$STANDIN_OUTPUT"
)sh";

// Each call encodes the same 8 by 8 green image, so a second call can stand for the bytes of an
// earlier one when the test compares them with the picture read back from an audio file.
QByteArray png() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A test inserts its rows first and then calls open(), which sets loader, root, page and state.
// The helpers that find, click or type use those pointers without a check, so they need an open()
// that succeeded. Edits are checked in two places: in queue().pendingWrites right after typing,
// and in the stored rows once expireLastTimer() has been called.
class TagEditorViewTest : public TagWriteTest {
 protected:
  void SetUp() override {
    TagWriteTest::SetUp();
    // The QML engine creates the page's objects itself, so they can't be handed the container and
    // find it through this root instead. It has to be set before open() loads any QML.
    platform::ProviderContainer::setRoot(container.get());
    registerTrackArtForQml();
    // With this source no modifier counts as held, so a click on a chip doesn't depend on the
    // keyboard of the machine running the test.
    setHeldModifiersSource([] { return Qt::KeyboardModifiers(); });
    savedPath_ = qgetenv("PATH");
    const QString bin = dir.mkdir("bin");
    const QString script = dir.writeFile("bin/zenity", kZenity);
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script's folder goes in front, so a lookup of zenity finds the script before an
    // installed one. The old path stays behind it because the script itself needs cat.
    qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath_);
    qputenv("STANDIN_OUTPUT", QFile::encodeName(dir.filePath("chosen")));
    dir.writeFile("chosen", "");
  }
  void TearDown() override {
    // The page goes first, while the container it reads is still the root, and the events it
    // leaves behind are run before the environment and the root are put back.
    loader.reset();
    drainEvents();
    qputenv("PATH", savedPath_);
    qunsetenv("STANDIN_OUTPUT");
    setHeldModifiersSource({});
    platform::ProviderContainer::setRoot(nullptr);
    TagWriteTest::TearDown();
  }

  // The page for these ids inside a window-wide Space shortcut, as the root view toggles
  // playback on Space.
  QQuickItem* open(const QList<qint64>& ids, int known = -1) {
    // known is how many of the ids the catalogue holds, by default all of them. A test with
    // unknown ids must pass the smaller number, or the wait below would look for chips that never
    // come.
    if (known < 0) known = int(ids.size());
    catalogue();
    QVariantList list;
    for (qint64 id : ids) list << id;
    loader = std::make_unique<QmlLoader>();
    root = qobject_cast<QQuickItem*>(loader->create(R"(
      import QtQuick
      import Sorvella
      Item {
        property int spaces: 0
        property var ids: []
        Shortcut { sequence: "Space"; onActivated: parent.spaces++ }
        ScopedTagEditor { objectName: "page"; anchors.fill: parent; trackIds: parent.ids }
      })",
                                                    {{"ids", list}}, {900, 1400}));
    EXPECT_NE(root, nullptr) << loader->errors().toStdString();
    // page and state are looked up afresh on each call, because a test may call open() several
    // times and each call replaces the loader.
    page = root ? qobject_cast<QQuickItem*>(findByName(root, "page")) : nullptr;
    state = page ? qobject_cast<TagEditorPageState*>(page->property("editor").value<QObject*>())
                 : nullptr;
    EXPECT_NE(state, nullptr);
    // Both the state's chips and the first chip item are waited for, since the state can know its
    // tracks before QML has built the items. With no known track there is no chip item to wait
    // for.
    waitUntil([&] {
      return state && state->chips().size() == known && (known == 0 || item("trackChip0"));
    });
    drainEvents();
    return page;
  }
  // Gives null when the page has no such item, which some tests check for. Most callers use the
  // result directly, so a wrong name there crashes instead of failing an expectation.
  QQuickItem* item(const QString& name) {
    return qobject_cast<QQuickItem*>(findByName(page, name));
  }
  // Popups and dialogs live in the window's overlay, outside the page.
  QQuickItem* overlayItem(const QString& name) {
    return qobject_cast<QQuickItem*>(findByName(loader->window()->contentItem(), name));
  }
  QString title() { return item("tagEditorTitle")->property("text").toString(); }
  bool enabled(const QString& name) { return item(name)->isEnabled(); }
  // Sends a real mouse click to the window at the item's centre, so whatever lies on top there
  // gets it. A failed ASSERT leaves only this helper; the calling test goes on.
  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    ASSERT_TRUE(target->isVisible()) << name.toStdString();
    const QPoint at =
        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseClick(loader->window(), Qt::LeftButton, {}, at);
    drainEvents();
  }
  QQuickItem* input(const QString& field) { return item("tagInput_" + field); }
  void focus(const QString& field) {
    input(field)->forceActiveFocus();
    drainEvents();
  }
  // The keys go to the window and so to whichever item has the focus, which is why focus() comes
  // first. Each character must exist in Latin-1, because toLatin1() turns others into 0.
  void type(const QString& text) {
    for (QChar c : text) QTest::keyClick(loader->window(), char(c.toLatin1()));
    drainEvents();
  }
  QString shownText(const QString& field) { return input(field)->property("text").toString(); }
  QString hint(const QString& field) {
    return input(field)->property("placeholderText").toString();
  }
  // A row with a file of its own: a row takes an edit only once its file holds it.
  qint64 numbered(int n, const QString& title,
                  const std::function<void(TracksCompanion&)>& more = {}) {
    // The title names the file, so titles must differ within a test and be usable as file names:
    // "T1" gives music/Album/T1.mp3.
    const QString file =
        dir.copyFixture("audio/bare.mp3", QString("music/Album/%1.mp3").arg(title));
    return insertTrack("Album", "Artist", title, file, MediaLocation::external,
                       [&](TracksCompanion& c) {
                         c.trackNumber = n;
                         if (more) more(c);
                       });
  }

  std::unique_ptr<QmlLoader> loader;
  QQuickItem* root = nullptr;
  QQuickItem* page = nullptr;
  TagEditorPageState* state = nullptr;

 private:
  QByteArray savedPath_;
};

TEST_F(TagEditorViewTest, TheTitleAndTheMoveButtonsFollowTheCurrentTracks) {
  QList<qint64> ids;
  for (int n = 1; n <= 5; ++n) ids << numbered(n, QString("T%1").arg(n));
  open(ids);
  EXPECT_EQ(title(), "5 tracks");
  EXPECT_FALSE(enabled("previousTrackButton"));
  EXPECT_FALSE(enabled("nextTrackButton"));
  EXPECT_TRUE(enabled("guessWorkButton"));

  // Chips count from 0 and the title from 1, so trackChip2 is Track 3. With a single track current
  // the fields show its own values, here T3.
  click("trackChip2");
  EXPECT_EQ(title(), "Track 3");
  EXPECT_TRUE(enabled("previousTrackButton"));
  EXPECT_TRUE(enabled("nextTrackButton"));
  EXPECT_EQ(shownText("title"), "T3");

  click("nextTrackButton");
  EXPECT_EQ(title(), "Track 4");
  QTest::keyClick(loader->window(), Qt::Key_N, Qt::ControlModifier);
  drainEvents();
  EXPECT_EQ(title(), "Track 5");
  EXPECT_FALSE(enabled("nextTrackButton"));
  // Ctrl+N on the last track changes nothing; Ctrl+P goes back, also from inside a field.
  QTest::keyClick(loader->window(), Qt::Key_N, Qt::ControlModifier);
  drainEvents();
  EXPECT_EQ(title(), "Track 5");
  focus("title");
  QTest::keyClick(loader->window(), Qt::Key_P, Qt::ControlModifier);
  drainEvents();
  EXPECT_EQ(title(), "Track 4");

  // The chip works both ways: with one track current it takes in all five, and with all five
  // current it goes to the first.
  click("allTracksChip");
  EXPECT_EQ(title(), "5 tracks");
  click("allTracksChip");
  EXPECT_EQ(title(), "Track 1");
}

TEST_F(TagEditorViewTest, AnEditorOfUnknownTracksIsEmpty) {
  // The catalogue holds a track, so the page is empty because the ids match no row and not because
  // there are no rows.
  numbered(1, "Elsewhere");
  open({424242, 434343}, 0);
  EXPECT_EQ(title(), "0 tracks");
  EXPECT_EQ(item("trackChip0"), nullptr);
  EXPECT_TRUE(item("allTracksChip")->isVisible());
  EXPECT_TRUE(item("noArt")->isVisible());
  EXPECT_EQ(shownText("title"), "");
  EXPECT_EQ(hint("title"), "Title");
}

TEST_F(TagEditorViewTest, DifferingValuesShowTheHintAndTypingGivesEveryTrackTheText) {
  const qint64 a = numbered(1, "A");
  const qint64 b = numbered(2, "B");
  open({a, b});
  // The titles A and B differ, so the field is blank with the multiple-values hint. The composer
  // is unset on both, which counts as agreeing and leaves the field's own name as hint, and the
  // shared album is shown as text.
  EXPECT_EQ(shownText("title"), "");
  EXPECT_EQ(hint("title"), "~ Multiple Values ~");
  EXPECT_EQ(hint("composer"), "Composer");
  EXPECT_EQ(shownText("album"), "Album");
  EXPECT_EQ(hint("path"), "~ Multiple Values ~");

  focus("title");
  type("C D");
  EXPECT_EQ(shownText("title"), "C D");
  // Space went into the field, not to the window's playback shortcut.
  EXPECT_EQ(root->property("spaces").toInt(), 0);
  // Three key presses leave one pending write: a further edit of the same field for the same
  // tracks replaces the waiting text instead of queueing another write.
  ASSERT_EQ(queue().pendingWrites.size(), 1);
  EXPECT_EQ(queue().pendingWrites[0], (PendingTagWrite{TagField::title, {a, b}, QString("C D")}));

  // Letters typed into the year change nothing and write nothing.
  focus("year");
  type("ab");
  EXPECT_EQ(shownText("year"), "");
  EXPECT_EQ(queue().pendingWrites.size(), 1);
  // The x is dropped from between the digits, so five key presses leave the four digits 1987.
  type("19x87");
  EXPECT_EQ(shownText("year"), "1987");
  EXPECT_EQ(queue().pendingWrites.last(),
            (PendingTagWrite{TagField::year, {a, b}, QString("1987")}));

  // The movement number takes letters (they are written as no number).
  focus("movementNumber");
  type("IV");
  EXPECT_EQ(shownText("movementNumber"), "IV");

  // The path can be neither focused nor edited.
  click("trackChip0");
  EXPECT_EQ(shownText("path"), dir.filePath("music/Album/A.mp3"));
  input("path")->forceActiveFocus();
  drainEvents();
  EXPECT_FALSE(input("path")->hasActiveFocus());

  // A pending write keeps the ids it was typed for. Chip 0 has since narrowed the page to a, yet b
  // still gets the title and the year.
  expireLastTimer();
  EXPECT_EQ(storedTrack(b)->title, "C D");
  EXPECT_EQ(storedTrack(b)->year, 1987);
  EXPECT_EQ(storedTrack(a)->movementNumber, std::nullopt);
}

// A failed write's message is shown by the editors of the tracks it failed on, not by an editor
// of other tracks opened after it, and goes once a later write has been made.
TEST_F(TagEditorViewTest, AFailedWriteIsShownOnlyWithTheTracksItFailedOn) {
  const qint64 a = numbered(1, "A");
  const qint64 b = numbered(2, "B");
  // This row gets no file, which is enough because the test only opens it and never edits it.
  const qint64 other = insertTrack("Other album", "Artist", "C", {}, MediaLocation::external, {});
  open({a, b});
  focus("year");
  // The field accepts all eleven digits; the number is refused only when the write is carried out,
  // so the message appears after the timer and has to be waited for.
  type("99999999999");
  expireLastTimer();
  waitUntil([&] { return item("tagWriteError")->isVisible(); });
  EXPECT_EQ(item("tagWriteError")->property("text").toString(),
            "The year 99999999999 is too large.");

  struct Case {
    const char* name;
    QList<qint64> ids;
    bool shown;
  };
  // Each case opens a new page, so the message must outlive the page it arose on. One shared track
  // is enough to show it: b alone does, while the other album's track does not.
  for (const Case& c : {Case{"another album", {other}, false}, Case{"one of the tracks", {b}, true},
                        Case{"both tracks", {a, b}, true}}) {
    open(c.ids);
    EXPECT_EQ(item("tagWriteError")->isVisible(), c.shown) << c.name;
    EXPECT_EQ(state->writeError().isEmpty(), !c.shown) << c.name;
  }

  open({a});
  focus("year");
  // Ctrl+A selects what the field holds, so that 1999 replaces it instead of being added to it.
  QTest::keyClick(loader->window(), Qt::Key_A, Qt::ControlModifier);
  type("1999");
  expireLastTimer();
  waitUntil([&] { return !item("tagWriteError")->isVisible(); });
  EXPECT_EQ(storedTrack(a)->year, 1999);
}

// A text of a megabyte is kept as it is and shown as a note, not laid out in a text field; the
// other fields edit as usual, and so does the same field once the current track's text is short.
TEST_F(TagEditorViewTest, ATextTooLongToEditIsShownAsANoteAndKept) {
  // 1 << 20 is 1,048,576 characters, the count the note must print and far above its limit of
  // 20,000.
  const QString huge(1 << 20, QChar('x'));
  const qint64 a = numbered(1, "A", [&](TracksCompanion& c) { c.comment = huge; });
  const qint64 b = numbered(2, "B", [](TracksCompanion& c) { c.comment = QString("short"); });
  open({a, b});

  // One overlong text among the current tracks is enough: the field is not merely hidden but
  // absent, although b's comment is short.
  EXPECT_EQ(input("comment"), nullptr);
  QQuickItem* note = item("tagTooLong_comment");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->property("text").toString(),
            "1,048,576 characters: too long to edit here (at most 20,000). The text is kept as "
            "it is.");
  // The state withholds the values too, so the long text doesn't reach QML by this way either.
  EXPECT_TRUE(state->values("comment").isEmpty());

  // This title is written to a as well, and that write must leave a's long comment whole.
  focus("title");
  type("New");
  expireLastTimer();
  EXPECT_EQ(storedTrack(a)->title, "New");
  EXPECT_EQ(storedTrack(a)->comment, huge);

  click("trackChip1");
  ASSERT_NE(input("comment"), nullptr);
  EXPECT_EQ(shownText("comment"), "short");
  EXPECT_FALSE(item("tagTooLong_comment")->isVisible());
}

TEST_F(TagEditorViewTest, TheCompilationBoxCyclesAndClearsTheFlag) {
  // One track has the flag and the other has none, so the box starts in the mixed state.
  const qint64 a = numbered(1, "A", [](TracksCompanion& c) { c.flagCompilation = 1; });
  const qint64 b = numbered(2, "B");
  open({a, b});
  QQuickItem* box = input("flagCompilation");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->property("checkState").toInt(), int(Qt::PartiallyChecked));
  // From mixed, the first click unticks. Clearing is written as no value, not as "0", while
  // ticking writes "1".
  click("tagInput_flagCompilation");
  EXPECT_EQ(box->property("checkState").toInt(), int(Qt::Unchecked));
  EXPECT_EQ(queue().pendingWrites.last(),
            (PendingTagWrite{TagField::flagCompilation, {a, b}, std::nullopt}));
  click("tagInput_flagCompilation");
  EXPECT_EQ(box->property("checkState").toInt(), int(Qt::Checked));
  EXPECT_EQ(queue().pendingWrites.last().value, QString("1"));
  // A click on a ticked box goes to the mixed state, which clears the flag.
  click("tagInput_flagCompilation");
  EXPECT_EQ(queue().pendingWrites.last().value, std::nullopt);
  EXPECT_EQ(box->property("checkState").toInt(), int(Qt::Unchecked));
}

TEST_F(TagEditorViewTest, CompletionsOfferTheCataloguesTextsContainingTwoTypedLetters) {
  const qint64 a = insertTrack("Album", "Ella Fitzgerald", "A");
  insertTrack("Album", "Fitz", "B");
  insertTrack("Album", "Ellington Fitzroy", "C");
  insertTrack("Album", "Nobody", "D");
  open({a});
  // Only three of the four artists contain "fi", and they hold it as "Fi", so the match must
  // ignore case.
  focus("artist");
  QQuickItem* field = input("artist");
  // Select the shown text, so typing replaces it.
  QMetaObject::invokeMethod(field, "selectAll");
  type("f");
  // One letter is too few to offer anything; the list comes with the second.
  EXPECT_FALSE(overlayItem("completion0"));
  type("i");
  // The list's rows may come on later turns than the first.
  waitUntil([&] { return overlayItem("completion2") != nullptr; });
  QStringList offered;
  for (int i = 0; QQuickItem* c = overlayItem(QString("completion%1").arg(i)); ++i)
    offered << c->property("text").toString();
  // Fitz begins with the typed letters and so comes before the two names that hold them further
  // in.
  EXPECT_EQ(offered, (QStringList{"Fitz", "Ella Fitzgerald", "Ellington Fitzroy"}));
  QQuickItem* chosen = overlayItem("completion1");
  ASSERT_TRUE(chosen);
  // The list is in the window's overlay, where click() can't find it because it searches under the
  // page.
  QTest::mouseClick(
      loader->window(), Qt::LeftButton, {},
      chosen->mapToScene(QPointF(chosen->width() / 2, chosen->height() / 2)).toPoint());
  drainEvents();
  EXPECT_EQ(shownText("artist"), "Ella Fitzgerald");
  EXPECT_EQ(queue().pendingWrites.last().value, QString("Ella Fitzgerald"));
}

TEST_F(TagEditorViewTest, AChosenPictureGoesIntoTheCurrentTracksOnly) {
  QList<qint64> ids;
  for (int n = 1; n <= 5; ++n) {
    ids << trackFile("bare.flac", QString("m/%1.flac").arg(n), QString("T%1").arg(n));
  }
  open(ids);
  const QString picture = dir.writeFile("pictures/cover.png", png());
  // The script prints this file as it is, so it holds the path and the line end that zenity would
  // print.
  dir.writeFile("chosen", picture.toUtf8() + "\n");
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(); });
  click("trackChip1");
  // Shift adds the clicked chip alone, not the range up to it: T2 and T4 become current and T3
  // does not. Hence "2 tracks", and hence T3 is among the files that must stay without a picture.
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
  click("trackChip3");
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(); });
  EXPECT_EQ(title(), "2 tracks");

  click("coverArtButton");
  waitUntil([&] { return await(getPictureFromPath(pathOf("T4"))).has_value(); });
  EXPECT_EQ(await(getPictureFromPath(pathOf("T2"))), png());
  for (const char* t : {"T1", "T3", "T5"}) {
    EXPECT_EQ(await(getPictureFromPath(pathOf(t))), std::nullopt) << t;
  }
  EXPECT_TRUE(item("pictureError")->property("text").toString().isEmpty());

  // A file that is not a picture is refused with a message; nothing is written.
  click("trackChip0");
  // The inner call writes the fake picture and returns its path, which becomes the script's
  // answer. Its name ends in .png, so only its content can give it away.
  dir.writeFile("chosen", dir.writeFile("pictures/fake.png", "plain text").toUtf8() + "\n");
  click("coverArtButton");
  waitUntil([&] { return !item("pictureError")->property("text").toString().isEmpty(); });
  EXPECT_TRUE(item("pictureError")->property("text").toString().contains("not a JPEG or PNG"));
  EXPECT_EQ(await(getPictureFromPath(pathOf("T1"))), std::nullopt);
}

TEST_F(TagEditorViewTest, TheGuessedWorksAreWrittenToTheirGroups) {
  QList<qint64> ids;
  // The text before the colon is the same within each pair, which makes two groups of two tracks.
  const QStringList titles = {"Sonata No. 1: I. Allegro", "Sonata No. 1: II. Adagio",
                              "Partita No. 2: I. Allemande", "Partita No. 2: II. Courante"};
  for (int i = 0; i < titles.size(); ++i) ids << numbered(i + 1, titles[i]);
  open(ids);
  click("guessWorkButton");
  QQuickItem* second = nullptr;
  waitUntil([&] {
    second = qobject_cast<QQuickItem*>(findByName(loader->window()->contentItem(), "workTag1"));
    return second != nullptr && second->isVisible();
  });
  // Groups count from 0, so workTag1 is the second one, filled in with the text its titles share.
  EXPECT_EQ(second->property("text").toString(), "Partita No. 2");
  second->forceActiveFocus();
  QMetaObject::invokeMethod(second, "selectAll");
  type("Partita in D minor");
  QQuickItem* ok =
      qobject_cast<QQuickItem*>(findByName(loader->window()->contentItem(), "guessOk"));
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(loader->window(), Qt::LeftButton, {},
                    ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
  // OK queues one write per group, each with only that group's ids: the first keeps its guess and
  // the second takes the edited text.
  waitUntil([&] { return queue().pendingWrites.size() == 2; });
  EXPECT_EQ(queue().pendingWrites[0],
            (PendingTagWrite{TagField::work, {ids[0], ids[1]}, QString("Sonata No. 1")}));
  EXPECT_EQ(queue().pendingWrites[1],
            (PendingTagWrite{TagField::work, {ids[2], ids[3]}, QString("Partita in D minor")}));
  // The dialog closes; its fields may go before the dialog itself does.
  waitUntil([&] {
    if (!findByName(loader->window()->contentItem(), "guessedWorkTagDialog")) return true;
    auto* field =
        qobject_cast<QQuickItem*>(findByName(loader->window()->contentItem(), "workTag1"));
    return field == nullptr || !field->isVisible();
  });
}

}  // namespace
}  // namespace sorvella::test
