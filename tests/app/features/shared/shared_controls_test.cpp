// The shared controls and dialogs offscreen: the about dialog before the package information
// arrives, Escape on the confirmation dialog, the numbered list, the pill slider, the
// labelled checkbox, the compact link's arrow, the compact icon button's weight and the symbol
// icon's character.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include <qcoro/qcorosignal.h>

#include "core/package_info.h"
#include "core/theme/theme.h"
#include "features/root/app_registrations.h"
#include "platform/reactive/reactive.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

using test::findByName;

// Items made by repeaters and loaders are children of their parent item only.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
  QList<QQuickItem*> out;
  // Accepting null lets callers pass the result of a failed cast straight in; they get an empty
  // list. Otherwise an item comes before its descendants, in the order of childItems().
  if (!root) return out;
  if (root->objectName() == name) out << root;
  for (QQuickItem* child : root->childItems()) out << itemsNamed(child, name);
  return out;
}

QList<QQuickItem*> itemsOfType(QQuickItem* root, const char* className) {
  QList<QQuickItem*> out;
  if (!root) return out;
  // inherits() also matches derived classes, so types that QML builds on top of the named class
  // are found too.
  if (root->inherits(className)) out << root;
  for (QQuickItem* child : root->childItems()) out << itemsOfType(child, className);
  return out;
}

QQuickItem* itemIn(QObject* root, const char* name) {
  // Gives null for an object that is not a visual item, so callers check the result before using
  // it.
  return qobject_cast<QQuickItem*>(findByName(root, QString::fromLatin1(name)));
}

TEST(SharedDialogs, TheAboutDialogShowsADashForTheBuildUntilThePackageInformationArrives) {
  // The timer is not started until the test wants the package information, which keeps the
  // provider loading for as long as needed. It is declared before the container so that it
  // outlives the coroutine waiting on it.
  QTimer gate;
  gate.setSingleShot(true);
  platform::ProviderContainer container({platform::overrideWith(
      packageInfoProvider,
      std::make_shared<const platform::FutureProvider<PackageInfoData>>(
          "packageInfoProvider", true, [&gate](platform::Ref&) -> QCoro::Task<PackageInfoData> {
            // The coroutine stops here until the timer fires, so the dialog opens while the
            // information is still missing.
            co_await qCoro(&gate, &QTimer::timeout);
            co_return PackageInfoData{.appName = "sorvella app",
                                      .packageName = "sorvella",
                                      .version = "1.2.0",
                                      .buildNumber = "7"};
          }))});
  platform::ProviderContainer::setRoot(&container);
  registerShellProvidersForQml();
  {
    // The loader has a scope of its own so that the QML objects are gone before the root container
    // is cleared and destroyed.
    test::QmlLoader loader;
    QObject* root = loader.create(R"(
      import QtQuick
      import Sorvella
      Item { AppAboutDialog { objectName: "about"; visible: true } })");
    ASSERT_NE(root, nullptr) << loader.errors().toStdString();
    QObject* dialog = findByName(root, "about");
    ASSERT_NE(dialog, nullptr);
    test::waitUntil([&] { return dialog->property("opened").toBool(); });
    auto text = [&](const char* name) {
      // A popup's content is shown in the window's overlay and not below the item that declares
      // it, so the search starts from the dialog's content item.
      QObject* contentItem = qvariant_cast<QObject*>(dialog->property("contentItem"));
      QObject* t = findByName(contentItem, QString::fromLatin1(name));
      // The marker text keeps a label that was not found apart from one that is empty, which
      // matters for the two checks for "" below.
      return t ? t->property("text").toString() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(text("aboutName"), "");
    EXPECT_EQ(text("aboutVersion"), "");
    EXPECT_EQ(text("aboutBuild"), "-");
    // A zero interval fires on the next pass of the event loop, which lets the provider finish
    // while the dialog is open.
    gate.start(0);
    test::waitUntil([&] { return text("aboutBuild") == "7"; });
    // The package gives "sorvella app"; the dialog shows it with capital initials.
    EXPECT_EQ(text("aboutName"), "Sorvella App");
    EXPECT_EQ(text("aboutVersion"), "1.2.0");
  }
  platform::ProviderContainer::setRoot(nullptr);
}

TEST(SharedDialogs, EscapeClosesTheConfirmationDialogWithoutAnAnswer) {
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Item {
      property var results: []
      ConfirmDialog {
        objectName: "confirm"
        lines: ["First line.", "Second line."]
        onFinished: result => parent.results = parent.results.concat([result === undefined ? "none" : result])
      }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  QObject* dialog = findByName(root, "confirm");
  // Opened by name, since the dialog's type is known only to QML.
  QMetaObject::invokeMethod(dialog, "open");
  test::waitUntil([&] { return dialog->property("opened").toBool(); });
  QObject* contentItem = qvariant_cast<QObject*>(dialog->property("contentItem"));
  QStringList lines;
  // The lines are looked up through child items, as a repeater's items would be missed by a search
  // through QObject children.
  for (auto* line : itemsNamed(qobject_cast<QQuickItem*>(contentItem), "confirmLine"))
    lines << line->property("text").toString();
  EXPECT_EQ(lines, (QStringList{"First line.", "Second line."}));
  // Escape goes to whatever has the focus in the window, so the window is activated before the key
  // is sent.
  loader.window()->requestActivate();
  QTest::keyClick(loader.window(), Qt::Key_Escape);
  test::waitUntil([&] { return !dialog->property("visible").toBool(); });
  test::waitUntil([&] { return root->property("results").toStringList().size() == 1; });
  // The handler turns an undefined result into "none", so a single "none" means that finished came
  // exactly once and without an answer.
  EXPECT_EQ(root->property("results").toStringList(), QStringList{"none"});
}

TEST(SharedControls, ANumberedListMarksItsItemsInAColumnAsWideAsTheWidest) {
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    NumberedList { items: ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"] })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  QList<QQuickItem*> markers = itemsNamed(qobject_cast<QQuickItem*>(root), "marker");
  // Ten items are used because the last marker then has two digits and is wider than the others.
  ASSERT_EQ(markers.size(), 10);
  // Sorted from top to bottom, so that index and number agree whatever order the child items come
  // in.
  std::sort(markers.begin(), markers.end(), [](QQuickItem* a, QQuickItem* b) {
    return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
  });
  EXPECT_EQ(markers[0]->property("text").toString(), "1.");
  EXPECT_EQ(markers[2]->property("text").toString(), "3.");
  EXPECT_EQ(markers[9]->property("text").toString(), "10.");
  // Every item's text starts at the same x, right of the widest marker ("10.").
  qreal markersEnd = 0;
  for (QQuickItem* m : markers)
    markersEnd = std::max(markersEnd, m->mapToScene({m->width(), 0}).x());
  QList<qreal> starts;
  for (QQuickItem* line : itemsOfType(qobject_cast<QQuickItem*>(root), "QQuickText")) {
    // The list's other texts are the items themselves, so leaving out the markers must give ten
    // starts, as the assertion below confirms.
    if (line->objectName() != "marker") starts << line->mapToScene({0, 0}).x();
  }
  ASSERT_EQ(starts.size(), 10);
  for (qreal x : starts) {
    EXPECT_EQ(x, starts.front());
    EXPECT_GT(x, markersEnd);
  }
}

TEST(SharedControls, APillSliderDrawsItsTrackAtEveryHeight) {
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Column {
      width: 300
      MinimalSlider { objectName: "thin"; width: 300; trackHeight: 12; from: 0; to: 6; value: 0 }
      MinimalSlider { objectName: "default"; width: 300; from: 0; to: 1; value: 1 }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  // Both sliders contain items with the same names, so the search begins at the slider and not at
  // the root.
  QQuickItem* thinInactive = itemIn(findByName(root, "thin"), "inactivePill");
  QQuickItem* thinActive = itemIn(findByName(root, "thin"), "activePill");
  ASSERT_TRUE(thinInactive && thinActive);
  EXPECT_GT(thinInactive->height(), 0) << "a 12-pixel track shows a pill";
  EXPECT_EQ(thinActive->width(), 0) << "at its minimum only the inactive pill shows";
  QQuickItem* defaultInactive = itemIn(findByName(root, "default"), "inactivePill");
  QQuickItem* defaultActive = itemIn(findByName(root, "default"), "activePill");
  // A slider that sets no trackHeight draws a pill 8 high.
  EXPECT_EQ(defaultInactive->height(), 8);
  EXPECT_EQ(defaultActive->width(), defaultInactive->width())
      << "at its maximum only the active pill shows";
}

TEST(SharedControls, AZoomableImageTogglesOnDoubleClicksAndTellsOfSingleClicksAfterTheInterval) {
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    PinchZoomImage {
      width: 400; height: 400
      property int taps: 0
      onTapped: taps += 1
    })",
                                {}, {400, 400});
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  QQuickWindow* window = loader.window();
  const auto doubleClick = [&](QPoint at) {
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    test::drainEvents();
  };
  const auto scale = [&] { return root->property("zoomScale").toDouble(); };
  // The zoom starts at 1 and switches between 1 and 2, so the double clicks here give 2, 1, 2 and
  // later 1 again.
  doubleClick({100, 100});
  EXPECT_DOUBLE_EQ(scale(), 2);
  // Straight after, as a hand that clicks on: every second click ends a double click.
  doubleClick({100, 100});
  EXPECT_DOUBLE_EQ(scale(), 1);
  doubleClick({100, 100});
  EXPECT_DOUBLE_EQ(scale(), 2);
  // Waits longer than the double-click interval, so a tap wrongly held back from one of these
  // clicks would have been reported by now.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);
  EXPECT_EQ(root->property("taps").toInt(), 0) << "the start of a double click counted as a tap";
  doubleClick({300, 300});
  EXPECT_DOUBLE_EQ(scale(), 1);

  // Zoomed by the wheel and panned by a drag, then back and zoomed again by double clicks.
  {
    // An angle of 360 is three wheel notches of 120. A factor of 1.25 per notch takes the zoom
    // from 1 to 1.25 × 1.25 × 1.25 = 1.953125.
    QWheelEvent wheel(QPointF(100, 100), window->mapToGlobal(QPointF(100, 100)), {}, {0, 360},
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &wheel);
    test::drainEvents();
  }
  EXPECT_NEAR(scale(), 1.953125, 0.001);
  QTest::mousePress(window, Qt::LeftButton, {}, {200, 200});
  // Ten moves of 10 pixels with a pause between them look like a real drag; a single jump could be
  // over before it is recognised as one.
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(window, QPoint(200 - 10 * i, 200 - 10 * i), 10);
  QTest::mouseRelease(window, Qt::LeftButton, {}, {100, 100}, 10);
  test::drainEvents();
  // Keeps the press that began the drag from being paired with the next click as a double click.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);
  doubleClick({100, 100});
  // A double click at about 1.95 goes back to 1 and not on to 2: being zoomed in at all is what
  // counts, not having reached 2.
  EXPECT_DOUBLE_EQ(scale(), 1);
  QTest::qWait(200);
  doubleClick({100, 100});
  EXPECT_DOUBLE_EQ(scale(), 2);
  doubleClick({100, 100});
  EXPECT_DOUBLE_EQ(scale(), 1);

  // Separates the single click from the double clicks before it, which could otherwise absorb it.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);
  QTest::mouseClick(window, Qt::LeftButton, {}, {200, 200});
  test::drainEvents();
  // A single click may still turn into a double click, so the tap is told only when the interval
  // has passed without a second one.
  EXPECT_EQ(root->property("taps").toInt(), 0) << "told before the interval was over";
  test::waitUntil([&] { return root->property("taps").toInt() == 1; });
}

TEST(SharedControls, ALabeledCheckboxWrapsItsLabelWhenNarrowAndNamesItsBox) {
  // Switched on by hand because no screen reader runs during the test to ask for accessibility
  // information.
  QAccessible::setActive(true);
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Item {
      width: 300
      LabeledCheckbox {
        objectName: "box"
        width: 300
        label: "Treat artist, genre, composer, and performer as multi-valued split by special characters."
      }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  QQuickItem* label = itemIn(root, "checkboxLabel");
  QQuickItem* box = itemIn(root, "box");
  ASSERT_TRUE(label && box);
  // The label's right edge, measured in the checkbox's coordinates, has to stay within its width
  // of 300; the extra half pixel allows for rounding.
  EXPECT_LE(label->mapToItem(box, QPointF(label->width(), 0)).x(), 300.5);
  EXPECT_GT(label->property("lineCount").toInt(), 1);
  // More than one line and no truncation together mean that the text was wrapped and is shown in
  // full, not cut off.
  EXPECT_FALSE(label->property("truncated").toBool());
  // The control has to grow with the wrapped label, or the lower lines would run into what
  // follows.
  EXPECT_GE(box->height(), label->height());
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(itemIn(root, "checkbox"));
  ASSERT_NE(iface, nullptr);
  // The inner box has no text of its own, so its accessible name has to come from the label. The
  // first 12 characters, "Treat artist", are enough to recognise it.
  EXPECT_EQ(iface->text(QAccessible::Name).left(12), "Treat artist");
}

TEST(SharedControls, ACompactIconButtonDrawsItsIconAtTheGivenWeight) {
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Row {
      CompactIconButton { objectName: "regular"; code: 0xE5CF }
      CompactIconButton { objectName: "bold"; code: 0xE5CF; iconWeight: 700 }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  auto family = [&](const char* name) {
    // The icon is the button's content item, and its weight shows in the font family it uses.
    auto* icon = qvariant_cast<QObject*>(
        findByName(root, QString::fromLatin1(name))->property("contentItem"));
    return icon->property("font").value<QFont>().family();
  };
  Theme* theme = Theme::instance();
  // A button without an iconWeight uses the theme's outlined symbol family; a weight of 700 asks
  // the theme for another one.
  EXPECT_EQ(family("regular"), theme->symbolsOutlined());
  EXPECT_EQ(family("bold"), theme->symbols(false, 700));
  // With no family, or with "sans", there may be no separate bold outline to find, so the two are
  // compared only if a symbol font is present.
  if (!theme->symbolsOutlined().isEmpty() && theme->symbolsOutlined() != "sans") {
    EXPECT_NE(family("bold"), family("regular")) << "the bold outline is a font of its own";
  }
}

TEST(SharedControls, ASymbolIconShowsTheCharacterOfItsCodePoint) {
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Row {
      SymbolIcon { objectName: "chevron"; code: 0xE5CC }
      SymbolIcon { objectName: "more"; code: 0xE5CC; more: true }
      SymbolIcon { objectName: "beyondBmp"; code: 0x1F3B5 }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  const struct {
    // "more" is given the same code as "chevron" but shows 0xE5D4, so the flag overrides the code.
    // 0x1F3B5 lies above 0xFFFF and takes two UTF-16 units, which a conversion through a single
    // QChar would cut short.
    const char* name;
    char32_t code;
  } cases[] = {{"chevron", 0xE5CC}, {"more", 0xE5D4}, {"beyondBmp", 0x1F3B5}};
  for (const auto& c : cases) {
    EXPECT_EQ(findByName(root, QString::fromLatin1(c.name))->property("text").toString(),
              QString::fromUcs4(&c.code, 1))
        << c.name;
  }
}

// A link sized to its text, whether it is laid out for a room given beforehand (as tiles do)
// or for the width its user gives it: the text is cut to the room, the arrow follows the text
// and only the text and the arrow take clicks.
TEST(SharedControls, ACompactLinkEndsItsArrowAndItsClickAreaWithItsText) {
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Column {
      property string shortText: "Coltrane"
      property string longText: "Coltrane, Davis, Evans, Chambers, Cobb, Adderley and friends"
      CompactLink { objectName: "shortSized"; showArrow: true; text: shortText
                    width: Math.min(implicitWidth, 150) }
      CompactLink { objectName: "shortRoom"; showArrow: true; text: shortText; room: 150
                    width: Math.min(implicitWidth, 150) }
      CompactLink { objectName: "longSized"; showArrow: true; text: longText
                    width: Math.min(implicitWidth, 150) }
      CompactLink { objectName: "longRoom"; showArrow: true; text: longText; room: 150
                    width: Math.min(implicitWidth, 150) }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  struct Shown {
    // Positions are relative to the link itself, so two links can be compared although the column
    // places them at different heights.
    double width, arrowX, arrowWidth, clickWidth;
    bool cut;
  };
  const auto shown = [&](const char* name) {
    QQuickItem* link = itemIn(root, name);
    // The four links share these inner names, so the lookups start at the link and not at the
    // root.
    QQuickItem* text = itemIn(link, "linkText");
    QQuickItem* arrow = itemIn(link, "linkArrow");
    QQuickItem* area = itemIn(link, "linkArea");
    return Shown{link->width(), arrow->x(), arrow->width(), area->width(),
                 text->property("truncated").toBool()};
  };
  for (const char* kind : {"short", "long"}) {
    SCOPED_TRACE(kind);
    const Shown sized = shown((QByteArray(kind) + "Sized").constData());
    const Shown room = shown((QByteArray(kind) + "Room").constData());
    // The link with a room given and the one limited only by its width must come out the same, for
    // a text that fits and for one that does not.
    EXPECT_DOUBLE_EQ(room.width, sized.width);
    EXPECT_DOUBLE_EQ(room.arrowX, sized.arrowX);
    EXPECT_DOUBLE_EQ(room.clickWidth, sized.clickWidth);
    EXPECT_EQ(room.cut, sized.cut);
    // The arrow ends the link, and so do the clicks it takes.
    EXPECT_DOUBLE_EQ(room.arrowX + room.arrowWidth, room.width);
    // A click area wider than the link would take clicks meant for the empty space beside it.
    EXPECT_DOUBLE_EQ(room.clickWidth, room.width);
  }
  // The short text needs less than the 150 allowed, so the link shrinks to it; the long one is
  // held at exactly 150 and cut.
  EXPECT_LT(shown("shortRoom").width, 150);
  EXPECT_FALSE(shown("shortRoom").cut);
  EXPECT_DOUBLE_EQ(shown("longRoom").width, 150);
  EXPECT_TRUE(shown("longRoom").cut);

  // A new text in the same room: the arrow follows it at once.
  QQuickItem* link = itemIn(root, "longRoom");
  // No events are handled between this change and the checks, so a layout that caught up only
  // later would fail them.
  link->setProperty("text", "Davis");
  EXPECT_FALSE(shown("longRoom").cut);
  // The new text fits, so the arrow stands where the text ends by its natural width, not where the
  // cut text ended.
  EXPECT_DOUBLE_EQ(shown("longRoom").arrowX, itemIn(link, "linkText")->implicitWidth());
  EXPECT_DOUBLE_EQ(shown("longRoom").width,
                   shown("longRoom").arrowX + shown("longRoom").arrowWidth);
}

}  // namespace
}  // namespace sorvella
