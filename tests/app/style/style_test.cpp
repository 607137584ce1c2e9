// The controls style: plain Qt Quick Controls, as every screen writes them, carry the
// application theme's component values.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QDirIterator>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include "core/theme/theme.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

// Gives null when the object found is not an item; a Popup, for one, is a plain QObject.
QQuickItem* itemNamed(QObject* root, const char* name) {
  return qobject_cast<QQuickItem*>(test::findByName(root, QString::fromLatin1(name)));
}

// Qt Quick Controls has no public C++ classes, so the background is read as a property; it is null
// when the control has none.
QQuickItem* background(QObject* control) {
  return qvariant_cast<QQuickItem*>(control->property("background"));
}

// The name a screen reader would get, or an empty string when the object has no accessible
// interface. Qt's cache owns the interface, so it is not deleted here.
QString accessibleName(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  return iface ? iface->text(QAccessible::Name) : QString();
}

// Keeps the light theme of the default seed for the other tests.
struct StyleTest : ::testing::Test {
  // The theme is one shared instance, and gtest runs this after a failed ASSERT too, so a dark
  // scheme set in a test body does not reach the next test.
  void TearDown() override {
    Theme::instance()->setScheme(buildAppScheme(QColor(0x2196F3), false), QColor(0x2196F3));
  }
};

TEST_F(StyleTest, ButtonsFieldsAppBarsAndMenusCarryTheComponentValues) {
  test::QmlLoader loader;
  // The elevation is an attached property, awkward to read from C++. The root repeats it as a
  // plain property that the test can ask for by name.
  QObject* root = loader.create(R"(
    import QtQuick
    import QtQuick.Controls
    import QtQuick.Controls.Material as M
    Column {
      property int barElevation: bar.M.Material.elevation
      Button { objectName: "filled"; text: "Add folder" }
      Button { objectName: "text"; text: "Cancel"; flat: true }
      TextField { objectName: "field"; placeholderText: "Name" }
      ToolBar { id: bar; objectName: "bar"; width: 200 }
      MenuItem { objectName: "entry"; text: "Play next" }
    })");
  // Everything below dereferences root, so a QML error has to stop the test here and show its
  // text.
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  Theme* theme = Theme::instance();

  for (const char* name : {"filled", "text"}) {
    QObject* button = test::findByName(root, name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(background(button)->property("radius").toReal(), 6.0) << name;
  }
  // A filled button has a size of its own, 15 pixels, while the flat one follows the theme's
  // labelLarge.
  const QFont filled = test::findByName(root, "filled")->property("font").value<QFont>();
  EXPECT_EQ(filled.pixelSize(), 15);
  EXPECT_EQ(filled.weight(), QFont::Normal);
  EXPECT_EQ(test::findByName(root, "text")->property("font").value<QFont>().pixelSize(),
            theme->font("labelLarge").pixelSize());

  QObject* field = test::findByName(root, "field");
  QQuickItem* fieldBack = background(field);
  EXPECT_EQ(fieldBack->property("radius").toReal(), 6.0);
  EXPECT_EQ(fieldBack->property("color").value<QColor>(), theme->surfaceContainer());
  // The border is a grouped property of the rectangle: an object of its own, through which width
  // and colour are read.
  auto* border = qvariant_cast<QObject*>(fieldBack->property("border"));
  ASSERT_NE(border, nullptr);
  // Without focus the border is fully transparent, so the field shows as a plain filled shape.
  EXPECT_EQ(border->property("color").value<QColor>().alpha(), 0);
  EXPECT_EQ(field->property("placeholderTextColor").value<QColor>(),
            theme->withAlpha(theme->onSurface(), 0.5));
  EXPECT_EQ(field->property("font").value<QFont>().pixelSize(), 14);
  EXPECT_EQ(field->property("leftPadding").toReal(), 12.0);
  EXPECT_EQ(field->property("rightPadding").toReal(), 12.0);
  // Focused, the border is the primary colour at half opacity, two pixels wide.
  auto* fieldItem = qobject_cast<QQuickItem*>(field);
  // Active focus also needs an active window, which may come later than this call, hence the wait
  // before the border is read again.
  fieldItem->forceActiveFocus();
  test::waitUntil([&] { return fieldItem->hasActiveFocus(); });
  EXPECT_EQ(border->property("width").toReal(), 2.0);
  EXPECT_EQ(border->property("color").value<QColor>(), theme->withAlpha(theme->primary(), 0.5));

  EXPECT_EQ(background(test::findByName(root, "bar"))->property("color").value<QColor>(),
            theme->surface());
  // With no content scrolled under it, the bar lies flat.
  EXPECT_EQ(root->property("barElevation").toInt(), 0);
  EXPECT_EQ(test::findByName(root, "entry")->property("font").value<QFont>().pixelSize(), 13);
}

TEST_F(StyleTest, AModalDialogDimsADarkWindowWithADarkBackdrop) {
  // The dark scheme is in place before the dialog is created; the fixture restores the light one
  // afterwards.
  Theme::instance()->setScheme(buildAppScheme(QColor(0x2196F3), true), QColor(0x2196F3));
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import QtQuick.Controls
    Item {
      Dialog { objectName: "dialog"; modal: true; title: "Remove" }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  // Opened once it is in the window, as a screen opens its dialogs.
  QMetaObject::invokeMethod(test::findByName(root, "dialog"), "open");
  QQuickItem* backdrop = nullptr;
  // Popups and their backdrop live in the window's overlay, under its content item and not under
  // root, so the search starts there. The lambda stores the item it finds; on a timeout the
  // pointer stays null and the assertion below reports it.
  test::waitUntil(
      [&] { return (backdrop = itemNamed(loader.window()->contentItem(), "modalBackdrop")); });
  ASSERT_NE(backdrop, nullptr);
  const QColor colour = backdrop->property("color").value<QColor>();
  // Nearly black and more than 30 % opaque: a pale backdrop would brighten a dark window, and a
  // fainter one would hardly dim it.
  EXPECT_LT(colour.lightnessF(), 0.1) << colour.name(QColor::HexArgb).toStdString();
  EXPECT_GT(colour.alphaF(), 0.3);
}

// A page's app bar rises (elevation 2, a shadow over the content) while the page's list is
// scrolled under it, also when the page gives the bar a background of its own.
TEST_F(StyleTest, AnAppBarRisesWhileContentScrollsUnderIt) {
  test::QmlLoader loader;
  // The bar brings its own white rectangle as background, so a shadow drawn by the style's default
  // background would be lost here.
  QObject* root = loader.create(R"(
    import QtQuick
    import QtQuick.Controls
    import QtQuick.Controls.Material as M
    Page {
      property int barElevation: bar.M.Material.elevation
      header: ToolBar {
        id: bar
        objectName: "bar"
        background: Rectangle { color: "white" }
        Label { text: "Genres" }
      }
      ListView {
        objectName: "list"
        anchors.fill: parent
        model: 100
        delegate: Rectangle { width: 100; height: 40 }
      }
    })",
                                {}, {400, 300});
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  QObject* list = test::findByName(root, "list");
  // Looked up below the bar, which shows that the shadow is there even though the background was
  // replaced.
  auto* shadow = itemNamed(test::findByName(root, "bar"), "appBarShadow");
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(root->property("barElevation").toInt(), 0);
  EXPECT_FALSE(shadow->isVisible());

  // The 100 rows of 40 make 4000 pixels in a window of 300, so 200 is a position the list can
  // really have.
  list->setProperty("contentY", 200);
  // The wait is for the elevation alone; the shadow must be visible by the time it reads 2.
  test::waitUntil([&] { return root->property("barElevation").toInt() == 2; });
  EXPECT_TRUE(shadow->isVisible());
  // An item can be visible and still have no height, in which case nothing would be drawn.
  EXPECT_GT(shadow->height(), 0);

  // Back at the top the bar must drop again, so the rise has to follow the position and not just
  // the first scroll.
  list->setProperty("contentY", 0);
  test::waitUntil([&] { return root->property("barElevation").toInt() == 0; });
  EXPECT_FALSE(shadow->isVisible());
}

// The program's chips (search result types, the tag editor's tracks) are pills with a border in
// the primary colour at 12.5 % opacity.
TEST_F(StyleTest, ChipsArePillsWithAFaintPrimaryBorder) {
  test::QmlLoader loader;
  // Only albums is chosen, which leaves the tracks chip in the unselected state whose border is
  // checked; the albums chip is used for the fill.
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Column {
      ResultTypeSelectionWidget { types: ["albums", "tracks"]; chosen: ["albums"] }
      TrackSelectionButton { objectName: "trackChip"; text: "3" }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  Theme* theme = Theme::instance();
  for (const char* name : {"resultTypeChip_tracks", "trackChip"}) {
    QQuickItem* back = background(test::findByName(root, name));
    ASSERT_NE(back, nullptr) << name;
    // This guards the next check: with height 0 a radius of 0 would equal half the height and pass
    // as a pill.
    EXPECT_GT(back->height(), 0) << name;
    // A radius of half the height turns both ends into half circles, whatever height the chip's
    // text gives it.
    EXPECT_EQ(back->property("radius").toReal(), back->height() / 2) << name;
    auto* border = qvariant_cast<QObject*>(back->property("border"));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->property("width").toReal(), 1.0) << name;
    EXPECT_EQ(border->property("color").value<QColor>(), theme->withAlpha(theme->primary(), 0.125))
        << name;
  }
  // A chosen chip is filled in the primary colour.
  EXPECT_EQ(background(test::findByName(root, "resultTypeChip_albums"))
                ->property("color")
                .value<QColor>(),
            theme->primary());
}

// An unqualified import of the Material module brings its own controls, which would shadow the
// program's style in that file whatever the import order: screens name it with a qualifier.
TEST(StyleImports, NoScreenImportsTheMaterialControlsUnqualified) {
  // The multiline option lets ^ and $ match at every line, not just at the ends of the file. After
  // the module name only blanks and then a semicolon or the line end may follow, so "import
  // QtQuick.Controls.Material as M" does not match: the "as" stands in the way.
  const QRegularExpression unqualified(
      QStringLiteral(R"(^\s*import\s+QtQuick\.Controls\.Material\s*(;|$))"),
      QRegularExpression::MultilineOption);
  int files = 0;
  // The screens are read from the Qt resources in the test program, so the test needs no source
  // tree when it runs.
  QDirIterator it(QStringLiteral(":/Sorvella"), {QStringLiteral("*.qml")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    ++files;
    EXPECT_FALSE(unqualified.match(QString::fromUtf8(file.readAll())).hasMatch())
        << file.fileName().toStdString() << " imports QtQuick.Controls.Material unqualified";
  }
  // Without this check a renamed or empty resource folder would pass, as the loop would have
  // looked at nothing.
  EXPECT_GT(files, 0);
}

TEST_F(StyleTest, IconButtonsAreNamedByTheirTooltipAndTextButtonsByTheirText) {
  // No screen reader is attached to a test run, so accessibility is switched on by hand before the
  // controls exist.
  QAccessible::setActive(true);
  test::QmlLoader loader;
  // Three of the four have only a tooltip and no text, and one has only a text, so each name can
  // come from one source.
  QObject* root = loader.create(R"(
    import QtQuick
    import QtQuick.Controls
    Row {
      ToolButton { objectName: "icon"; icon.name: "media-shuffle"; ToolTip.text: "Shuffle" }
      RoundButton { objectName: "round"; ToolTip.text: "Play" }
      Button { objectName: "button"; text: "Rescan" }
      Button { objectName: "iconButton"; ToolTip.text: "Sort" }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  EXPECT_EQ(accessibleName(test::findByName(root, "icon")), "Shuffle");
  EXPECT_EQ(accessibleName(test::findByName(root, "round")), "Play");
  EXPECT_EQ(accessibleName(test::findByName(root, "button")), "Rescan");
  EXPECT_EQ(accessibleName(test::findByName(root, "iconButton")), "Sort");
}

// Everything an item draws through a shader effect, itself or in its layer: the software
// scene graph draws none of it, and a background drawn that way leaves the control transparent.
void collectShaderDrawn(QQuickItem* item, QStringList& found) {
  // Named by the nearest control (or popup) that holds it.
  const auto describe = [](QQuickItem* i) {
    // The search starts at the item itself and climbs through its visual parents until it meets an
    // object name.
    for (QQuickItem* p = i; p; p = p->parentItem()) {
      if (!p->objectName().isEmpty()) return p->objectName();
      // A popup's item belongs to the popup, which carries the name.
      if (QObject* owner = p->parent();
          owner && !owner->objectName().isEmpty() && owner->inherits("QQuickPopup"))
        return owner->objectName();
    }
    // Nothing on the way up has a name, so the class name has to do for the message.
    return QString::fromLatin1(i->metaObject()->className());
  };
  // An item under a hidden parent is itself not visible, so walking on into the children of a
  // hidden item reports nothing.
  if (item->isVisible()) {
    // A layer alone just renders the item into a texture. It counts here only when it is enabled
    // and has an effect, because the effect is what brings in the shader.
    auto* layer = qvariant_cast<QObject*>(item->property("layer"));
    // The class is private to Qt Quick, so it is recognised by its name instead of by a cast.
    if (item->inherits("QQuickShaderEffect") ||
        (layer && layer->property("enabled").toBool() &&
         qvariant_cast<QObject*>(layer->property("effect")) != nullptr))
      found << describe(item);
  }
  for (QQuickItem* child : item->childItems()) collectShaderDrawn(child, found);
}

// Every control the screens use, in the states that raise it (pressed buttons, open popups):
// their backgrounds draw the same in both scene graphs, without shader effects.
TEST_F(StyleTest, NoControlDrawsThroughAShaderEffect) {
  // Both schemes are tried because a style can draw its backgrounds differently in each. The
  // loader is made anew per round, so the controls are created under the scheme just set.
  for (const bool dark : {false, true}) {
    Theme::instance()->setScheme(buildAppScheme(QColor(0x2196F3), dark), QColor(0x2196F3));
    test::QmlLoader loader;
    // Setting down to true gives the pressed look without a mouse, and an elevation of 2 raises
    // the pane and the bar. The popups start closed and are opened together through openAll.
    QObject* root = loader.create(R"(
      import QtQuick
      import QtQuick.Controls
      import QtQuick.Controls.Material as M
      Item {
        objectName: "controls"
        Flow {
          width: 800
          Button { objectName: "filled"; text: "Add folder" }
          Button { objectName: "highlighted"; text: "Play"; highlighted: true }
          Button { objectName: "pressed"; text: "Scan"; down: true }
          Button { objectName: "flat"; text: "Cancel"; flat: true; down: true }
          RoundButton { objectName: "round"; text: "+" }
          RoundButton { objectName: "roundPressed"; text: "+"; down: true }
          ToolButton { objectName: "tool"; text: "A"; down: true }
          CheckBox { objectName: "check"; checked: true }
          RadioButton { objectName: "radio"; checked: true }
          Switch { objectName: "switchOn"; checked: true }
          Switch { objectName: "switchOff" }
          Slider { objectName: "slider"; value: 0.5; pressed: true }
          ProgressBar { objectName: "progress"; value: 0.5 }
          BusyIndicator { objectName: "busy"; running: true }
          ItemDelegate { objectName: "delegate"; text: "Row"; down: true }
          TextField { objectName: "field"; placeholderText: "Name" }
          TextArea { objectName: "area"; text: "Comment" }
          Pane { objectName: "pane"; M.Material.elevation: 2; width: 40; height: 40 }
          ToolBar { objectName: "bar"; M.Material.elevation: 2; width: 100 }
          MenuBar { objectName: "menuBar"; Menu { title: "File"; MenuItem { text: "Quit" } } }
          Label { text: "Tip"; ToolTip.visible: true; ToolTip.text: "A tip" }
          ListView {
            objectName: "scrolled"; width: 40; height: 40; model: 100
            delegate: Text { text: index }
            ScrollBar.vertical: ScrollBar { objectName: "scrollBar"; policy: ScrollBar.AlwaysOn }
          }
        }
        Menu {
          id: menu; objectName: "menu"
          MenuItem { text: "Play next" }
          MenuSeparator {}
        }
        Popup { id: popup; objectName: "popup"; width: 100; height: 100 }
        Dialog {
          id: dialog; objectName: "dialog"; title: "Remove"; modal: true
          standardButtons: Dialog.Ok | Dialog.Cancel
        }
        Drawer { id: drawer; objectName: "drawer"; width: 200; height: 600; edge: Qt.BottomEdge }
        function openAll() { menu.open(); popup.open(); dialog.open(); drawer.open() }
      })",
                                  {}, {800, 600});
    ASSERT_NE(root, nullptr) << loader.errors().toStdString();
    // Opened once they are in the window, as the screens open them.
    QMetaObject::invokeMethod(root, "openAll");
    // The backdrop belongs to a modal popup, so once it exists the opening has begun.
    test::waitUntil([&] { return itemNamed(loader.window()->contentItem(), "modalBackdrop"); });
    // The popups may still be in their opening transitions, so they get another 300 ms to settle
    // before the items are walked.
    QTest::qWait(300);
    QStringList found;
    collectShaderDrawn(loader.window()->contentItem(), found);
    // Several items inside one control are reported under the same name, which the message needs
    // only once.
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << (dark ? "dark: " : "light: ")
                                 << found.join(QStringLiteral(", ")).toStdString();
  }
}

}  // namespace
}  // namespace sorvella
