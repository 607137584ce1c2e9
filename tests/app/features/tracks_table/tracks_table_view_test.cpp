// The tracks-table page offscreen over a real catalogue: presses, the header and the chooser.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "features/root/file_watch_shell.h"
#include "features/tracks_table/tracks_table_cells.h"
#include "features/tracks_table/tracks_table_model.h"
#include "tests/app/features/tracks_table/tracks_table_fixture.h"
#include "tests/harness/qml_loader.h"

using namespace sorvella;
using namespace sorvella::platform;
using sorvella::test::drainEvents;
using sorvella::test::findByName;
using sorvella::test::waitUntil;
using C = TrackTableColumn;

namespace {

class TracksTableViewTest : public test::TracksTableFixture {
 protected:
  void SetUp() override {
    TracksTableFixture::SetUp();
    ProviderContainer::setRoot(container.get());
  }
  void TearDown() override {
    loader.reset();
    drainEvents();
    ProviderContainer::setRoot(nullptr);
    TracksTableFixture::TearDown();
  }

  // The page inside a window-wide Space shortcut, as the root view has one for play/pause.
  // `inserted` rows are already in the catalogue.
  QQuickItem* load(int tracks, int inserted = 0) {
    insertNumbered(tracks);
    tracks += inserted;
    loader = std::make_unique<test::QmlLoader>();
    root = qobject_cast<QQuickItem*>(loader->create(R"(
      import QtQuick
      import Sorvella
      Item {
        property int spaces: 0
        Shortcut { sequence: "Space"; onActivated: parent.spaces++ }
        TracksTable { objectName: "page"; anchors.fill: parent }
      })",
                                                    {}, {1000, 700}));
    EXPECT_NE(root, nullptr) << loader->errors().toStdString();
    page = root ? qobject_cast<QQuickItem*>(findByName(root, "page")) : nullptr;
    model = page ? qobject_cast<TracksTableModel*>(page->property("tableModel").value<QObject*>())
                 : nullptr;
    EXPECT_NE(model, nullptr);
    waitUntil([&] { return model && model->count() == tracks && item("tracksTableRow0"); });
    return page;
  }
  QQuickItem* item(const QString& name) {
    return qobject_cast<QQuickItem*>(findByName(page, name));
  }
  QPoint centre(QQuickItem* i) {
    return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
  }
  void press(const QString& name, Qt::KeyboardModifiers m = {},
             Qt::MouseButton b = Qt::LeftButton) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    modifiers = m;
    QTest::mouseClick(loader->window(), b, m, centre(target));
    modifiers = {};
    drainEvents();
  }
  QList<int> selectedRows() {
    QList<int> out;
    for (int i = 0; i < model->rowCount(); ++i) {
      if (model->data(model->index(i), TracksTableModel::SelectedRole).toBool()) out << i;
    }
    return out;
  }
  QList<int> shownColumns() {
    QList<int> out;
    for (const auto& c : model->columns()) out << c.toMap().value("column").toInt();
    return out;
  }

  std::unique_ptr<test::QmlLoader> loader;
  QQuickItem* root = nullptr;
  QQuickItem* page = nullptr;
  TracksTableModel* model = nullptr;
};

}  // namespace

TEST_F(TracksTableViewTest, RowsAre26PixelsAndPressesSelect) {
  load(8);
  EXPECT_EQ(item("tracksTableRow0")->height(), 26);
  EXPECT_EQ(item("tracksTableHeader")->height(), 27);  // 26 and the bottom border
  press("tracksTableRow1");
  EXPECT_EQ(selectedRows(), (QList<int>{1}));
  press("tracksTableRow3", Qt::ControlModifier);
  EXPECT_EQ(selectedRows(), (QList<int>{1, 3}));
  press("tracksTableRow5", Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(), (QList<int>{1, 3, 4, 5}));
  press("tracksTableRow3", Qt::ControlModifier);
  EXPECT_EQ(selectedRows(), (QList<int>{1, 4, 5}));
  EXPECT_TRUE(item("deleteSelectedButton")->isEnabled());
  press("deselectAllButton");
  EXPECT_EQ(selectedRows(), QList<int>{});
  EXPECT_FALSE(item("deleteSelectedButton")->isEnabled());
  EXPECT_TRUE(played.isEmpty());
}

TEST_F(TracksTableViewTest, ASecondPressPlaysAndAThirdDoesNothing) {
  load(30);
  press("tracksTableRow2");
  press("tracksTableRow2");
  ASSERT_EQ(played.size(), 1);
  EXPECT_EQ(played[0].size(), 28);
  EXPECT_EQ(played[0].first().id,
            model->data(model->index(2), TracksTableModel::TrackIdRole).toLongLong());
  press("tracksTableRow2");
  EXPECT_EQ(played.size(), 1);
  EXPECT_EQ(selectedRows(), (QList<int>{2}));
}

TEST_F(TracksTableViewTest, HeaderSortsAndShowsArrows) {
  load(5);
  const qint64 first = model->data(model->index(0), TracksTableModel::TrackIdRole).toLongLong();
  // The header is rebuilt with the configuration: look the arrow up each time.
  auto arrow = [&](C column) { return item("sortArrow" + QString::number(int(column))); };
  ASSERT_NE(arrow(C::artist), nullptr);
  EXPECT_TRUE(arrow(C::artist)->isVisible());
  EXPECT_EQ(arrow(C::artist)->property("code").toInt(), 0xE5DB);  // ascending: the downward arrow
  EXPECT_FALSE(arrow(C::title)->isVisible());
  press("tracksTableHeaderButton" + QString::number(int(C::artist)));
  waitUntil([&] {
    return model->data(model->index(4), TracksTableModel::TrackIdRole).toLongLong() == first;
  });
  EXPECT_EQ(arrow(C::artist)->property("code").toInt(), 0xE5D8);
  press("tracksTableHeaderButton" + QString::number(int(C::title)), Qt::ShiftModifier);
  EXPECT_EQ(container->read(tracksTableConfigProvider).sort().size(), 2);
  EXPECT_TRUE(arrow(C::title)->isVisible());
  EXPECT_TRUE(arrow(C::artist)->isVisible());
}

TEST_F(TracksTableViewTest, TheChooserHidesAndShowsColumnsButNeverTheLast) {
  load(3);
  press("tracksTableHeader", {}, Qt::RightButton);
  QObject* chooser = findByName(page, "tracksTableColumnChooser");
  ASSERT_NE(chooser, nullptr);
  waitUntil([&] { return chooser->property("opened").toBool(); });
  auto pick = [&](C column) {
    // The chooser lists all 17 columns in their order.
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(chooser, "itemAt", Q_RETURN_ARG(QQuickItem*, entry),
                              Q_ARG(int, int(column)));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->objectName(), "chooserItem" + QString::number(int(column)));
    QMetaObject::invokeMethod(entry, "triggered");
    drainEvents();
  };
  pick(C::genre);
  EXPECT_EQ(shownColumns().last(), int(C::genre));
  EXPECT_EQ(container->read(tracksTableConfigProvider).columns().last().width, 2000);
  for (C c : {C::artist, C::album, C::title, C::duration, C::format, C::bitrate}) pick(c);
  EXPECT_EQ(shownColumns(), QList<int>{int(C::genre)});
  pick(C::genre);  // the last visible column stays
  EXPECT_EQ(shownColumns(), QList<int>{int(C::genre)});
  EXPECT_EQ(item("tracksTableRow0")->height(), 26);
}

TEST_F(TracksTableViewTest, TypingASearchFiltersAndClearsTheSelection) {
  load(12);  // Artist 000 .. Artist 011
  press("tracksTableRow0");
  QQuickItem* field = item("tracksTableSearch");
  ASSERT_NE(field, nullptr);
  field->forceActiveFocus();
  for (char c : std::string("t 01")) QTest::keyClick(loader->window(), c);
  waitUntil([&] { return model->count() == 2; });  // "artist 010", "artist 011"
  EXPECT_EQ(model->search(), "t 01");
  EXPECT_EQ(root->property("spaces").toInt(), 0)
      << "a blank typed in the search reached the play/pause shortcut";
  EXPECT_FALSE(model->hasSelection());
  EXPECT_FALSE(item("editTagsButton")->isEnabled());
  press("tracksTableSearchClear");
  waitUntil([&] { return model->count() == 12; });
}

// The list keeps the rows a filter leaves over for reuse, only culled from drawing: they are
// hidden too, or screen readers would still read them out as rows.
TEST_F(TracksTableViewTest, RowsLeftOverByAFilterAreHidden) {
  load(12);
  QQuickItem* field = item("tracksTableSearch");
  ASSERT_NE(field, nullptr);
  field->forceActiveFocus();
  for (char c : std::string("t 01")) QTest::keyClick(loader->window(), c);
  waitUntil([&] { return model->count() == 2; });
  drainEvents();
  const QRegularExpression row(QStringLiteral("^tracksTableRow-?[0-9]+$"));
  int shown = 0;
  std::function<void(QQuickItem*)> count = [&](QQuickItem* i) {
    if (row.match(i->objectName()).hasMatch() && i->isVisible()) ++shown;
    for (QQuickItem* child : i->childItems()) count(child);
  };
  count(page);
  EXPECT_EQ(shown, 2);
}

TEST_F(TracksTableViewTest, DraggingASeparatorResizesWithoutSortingAgain) {
  load(4);
  const auto before = container->read(tracksTableConfigProvider);
  const auto rowsBefore = container->read(filteredTracksProvider(TracksFilter{})).value();
  // The first separator in the header: between artist and album.
  QQuickItem* header = item("tracksTableHeader");
  QQuickItem* albumButton = item("tracksTableHeaderButton" + QString::number(int(C::album)));
  ASSERT_TRUE(header && albumButton);
  const QPoint start = albumButton->mapToScene(QPointF(-10.5, 13)).toPoint();
  QTest::mousePress(loader->window(), Qt::LeftButton, {}, start);
  QTest::mouseMove(loader->window(), start + QPoint(10, 0));
  QTest::mouseMove(loader->window(), start + QPoint(20, 0));
  QTest::mouseRelease(loader->window(), Qt::LeftButton, {}, start + QPoint(20, 0));
  drainEvents();
  const auto after = container->read(tracksTableConfigProvider);
  EXPECT_GT(after.columns()[0].width, before.columns()[0].width);
  EXPECT_EQ(after.totalWidth(), before.totalWidth());
  EXPECT_TRUE(container->read(filteredTracksProvider(TracksFilter{})).value() == rowsBefore);
}

TEST_F(TracksTableViewTest, AHeldPressDragsAColumnOntoAnother) {
  load(2);
  QQuickItem* header = item("tracksTableHeader");
  QQuickItem* artist = item("tracksTableHeaderButton" + QString::number(int(C::artist)));
  QQuickItem* title = item("tracksTableHeaderButton" + QString::number(int(C::title)));
  ASSERT_TRUE(header && artist && title);
  const QPoint from = centre(artist);
  const QPoint to = centre(title);
  QTest::mousePress(loader->window(), Qt::LeftButton, {}, from);
  waitUntil(
      [&] { return header->property("draggedColumn").toInt() == int(C::artist); });  // after 500 ms
  QTest::mouseMove(loader->window(), (from + to) / 2);
  QTest::mouseMove(loader->window(), to);
  EXPECT_EQ(header->property("dropColumn").toInt(), int(C::title));
  QTest::mouseRelease(loader->window(), Qt::LeftButton, {}, to);
  drainEvents();
  EXPECT_EQ(shownColumns().mid(0, 3), (QList<int>{int(C::album), int(C::title), int(C::artist)}));
  EXPECT_EQ(header->property("draggedColumn").toInt(), -1);
  // The press that dragged did not sort.
  EXPECT_EQ(container->read(tracksTableConfigProvider).sort(),
            TracksTableConfiguration::defaultConfiguration().sort());
}

TEST_F(TracksTableViewTest, TheDeleteDialogSaysFilesGoAndCancelKeepsEverything) {
  load(3);
  press("tracksTableRow0");
  ASSERT_EQ(model->selectedTrackIds().size(), 1);
  const QString file = container->read(tracksProvider)
                           .value()
                           ->tracksById.find(model->selectedTrackIds().value(0).toLongLong())
                           ->path;
  press("deleteSelectedButton");
  QObject* dialog = findByName(page, "deleteTracksDialog");
  ASSERT_NE(dialog, nullptr);
  waitUntil([&] { return dialog->property("opened").toBool(); });
  EXPECT_EQ(dialog->property("title").toString(), "Delete Tracks");
  const QStringList lines = dialog->property("lines").toStringList();
  EXPECT_EQ(lines.value(0), "Are you sure you want to delete the selected tracks?");
  EXPECT_TRUE(lines.join(' ').contains("deleted from disk"));
  QMetaObject::invokeMethod(qobject_cast<QQuickItem*>(findByName(dialog, "confirmCancel")),
                            "clicked");
  waitUntil([&] { return !dialog->property("visible").toBool(); });
  drainEvents();
  EXPECT_EQ(selectedRows(), QList<int>{0});
  EXPECT_TRUE(QFile::exists(file));

  press("deleteSelectedButton");
  waitUntil([&] { return dialog->property("opened").toBool(); });
  QMetaObject::invokeMethod(qobject_cast<QQuickItem*>(findByName(dialog, "confirmDelete")),
                            "clicked");
  waitUntil([&] { return model->count() == 2; });
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_FALSE(model->hasSelection());
}

namespace {

// Each drag update moves the separator: a 100-pixel drag in small steps moves it by the
// share of the table's width that the columns get (the side space and separators take the
// rest), not by a few pixels of a first update only.
TEST_F(TracksTableViewTest, ASeparatorFollowsThePointerThroughEveryUpdate) {
  load(3);
  QQuickItem* albumButton = item("tracksTableHeaderButton" + QString::number(int(C::album)));
  QQuickItem* artistButton = item("tracksTableHeaderButton" + QString::number(int(C::artist)));
  ASSERT_TRUE(albumButton && artistButton);
  const double widthBefore = artistButton->width();
  const QPoint start = albumButton->mapToScene(QPointF(-10.5, 13)).toPoint();
  QTest::mousePress(loader->window(), Qt::LeftButton, {}, start);
  for (int step = 1; step <= 20; ++step)
    QTest::mouseMove(loader->window(), start + QPoint(5 * step, 0));
  QTest::mouseRelease(loader->window(), Qt::LeftButton, {}, start + QPoint(100, 0));
  drainEvents();
  const double share = (page->width() - 32 - 5 * 21) / page->width();
  EXPECT_NEAR(artistButton->width() - widthBefore, 100 * share, 2.0);
  // The separator, rebuilt with the new widths or not, sits where the pointer left it.
  EXPECT_NO_THROW(waitUntil([&] {
    return std::abs(albumButton->mapToScene(QPointF(-10.5, 13)).x() - start.x() - 100 * share) <
           2.0;
  })) << albumButton->mapToScene(QPointF(-10.5, 13)).x() - start.x();
}

// A row's cells stand under their header buttons, an end-aligned one reaching 6 pixels into the
// separator before it; before and after a drag on a row's own separator, which resizes the
// columns as the header's does.
TEST_F(TracksTableViewTest, CellsStandUnderTheirHeaderButtonsAndRowSeparatorsResize) {
  load(3);
  const auto checkCells = [&](const char* when) {
    SCOPED_TRACE(when);
    QQuickItem* row = item("tracksTableRow1");
    ASSERT_NE(row, nullptr);
    const QList<int> columns = shownColumns();
    ASSERT_GE(columns.size(), 2);
    for (int i = 0; i < columns.size(); ++i) {
      const int column = columns[i];
      SCOPED_TRACE(column);
      QQuickItem* button = item("tracksTableHeaderButton" + QString::number(column));
      auto* cell = qobject_cast<QQuickItem*>(findByName(row, "cell" + QString::number(column)));
      ASSERT_TRUE(button && cell);
      const bool reaches = i > 0 && TracksTableCells::alignsEnd(TrackTableColumn(column));
      const double reach = reaches ? 6 : 0;
      EXPECT_NEAR(cell->mapToScene(QPointF(0, 0)).x(),
                  button->mapToScene(QPointF(0, 0)).x() - reach, 0.01);
      EXPECT_NEAR(cell->width(), button->width() + reach, 0.01);
      EXPECT_NEAR(cell->height(), 26, 0.01);
    }
  };
  checkCells("at the start");
  QQuickItem* albumButton = item("tracksTableHeaderButton" + QString::number(int(C::album)));
  QQuickItem* artistButton = item("tracksTableHeaderButton" + QString::number(int(C::artist)));
  QQuickItem* row = item("tracksTableRow1");
  ASSERT_TRUE(albumButton && artistButton && row);
  const double widthBefore = artistButton->width();
  // The separator line left of the album column, at the row's height.
  const double lineX = albumButton->mapToScene(QPointF(-10.5, 0)).x();
  const QPoint start(int(lineX), int(row->mapToScene(QPointF(0, 13)).y()));
  QTest::mousePress(loader->window(), Qt::LeftButton, {}, start);
  for (int step = 1; step <= 10; ++step)
    QTest::mouseMove(loader->window(), start + QPoint(5 * step, 0));
  QTest::mouseRelease(loader->window(), Qt::LeftButton, {}, start + QPoint(50, 0));
  drainEvents();
  const double share = (page->width() - 32 - 5 * 21) / page->width();
  EXPECT_NEAR(artistButton->width() - widthBefore, 50 * share, 2.0);
  checkCells("after the drag");
}

// Over a row, a separator's line takes the drag and the press of the primary button only: the
// row under it still shows the pointer over it, opens its menu on a secondary press and scrolls
// with the wheel; the line itself is drawn down the rows, where the header's is.
TEST_F(TracksTableViewTest, OverARowASeparatorLineTakesOnlyThePrimaryButton) {
  load(60);
  QQuickItem* albumButton = item("tracksTableHeaderButton" + QString::number(int(C::album)));
  QQuickItem* list = item("tracksTableRows");
  QQuickItem* row = item("tracksTableRow2");
  ASSERT_TRUE(albumButton && list && row);
  const int lineX = int(albumButton->mapToScene(QPointF(-10.5, 0)).x());
  const int rowTop = int(row->mapToScene(QPointF(0, 0)).y());
  const QPoint onLine(lineX + 4, rowTop + 13);
  const QPoint inAlbum(int(albumButton->mapToScene(QPointF(albumButton->width() / 2, 0)).x()),
                       rowTop + 1);
  const QColor hover = page->property("hoverColor").value<QColor>();
  const QColor line = page->property("borderColor").value<QColor>();
  const auto shownAt = [&](QPoint p) {
    drainEvents();
    return loader->window()->grabWindow().pixelColor(p);
  };

  EXPECT_EQ(shownAt({lineX, rowTop + 13}), line) << "no line down the rows";
  EXPECT_NE(shownAt(inAlbum), hover);
  QTest::mouseMove(loader->window(), inAlbum + QPoint(0, 10));
  EXPECT_EQ(shownAt(inAlbum), hover) << "a row under the pointer";
  QTest::mouseMove(loader->window(), onLine);
  EXPECT_EQ(shownAt(inAlbum), hover) << "the row under the line";

  // A primary press and release on the line is no press on the row.
  press("tracksTableRow5");
  QTest::mouseClick(loader->window(), Qt::LeftButton, {}, onLine);
  drainEvents();
  EXPECT_EQ(selectedRows(), QList<int>{5});

  // The row menu is made when a row first asks for it.
  QTest::mouseClick(loader->window(), Qt::RightButton, {}, onLine);
  QObject* menu = nullptr;
  waitUntil([&] {
    menu = findByName(page, "tracksTableRowMenu");
    return menu && menu->property("opened").toBool();
  });
  ASSERT_NE(menu, nullptr) << "no row menu opened";
  EXPECT_EQ(menu->property("trackIds").toList(), model->menuTrackIds(5)) << "the selection's";
  QTest::keyClick(loader->window(), Qt::Key_Escape);
  waitUntil([&] { return !menu->property("visible").toBool(); });
  press("deselectAllButton");
  QTest::mouseClick(loader->window(), Qt::RightButton, {}, onLine);
  waitUntil([&] { return menu->property("opened").toBool(); });
  EXPECT_EQ(menu->property("trackIds").toList(), model->menuTrackIds(2)) << "the row's own";
  QTest::keyClick(loader->window(), Qt::Key_Escape);
  waitUntil([&] { return !menu->property("visible").toBool(); });

  // Wheel notches as a mouse sends them, with their times: the list takes the speed of the
  // scroll from them.
  const QPointF over(onLine);
  for (int i = 0; i < 3; ++i) {
    QWheelEvent wheel(over, loader->window()->mapToGlobal(over), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    wheel.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
    QGuiApplication::sendEvent(loader->window(), &wheel);
    QTest::qWait(30);
  }
  waitUntil([&] { return list->property("contentY").toReal() > 0; });
  EXPECT_GT(list->property("contentY").toReal(), 0);
}

// The separator lines down the rows end at the last row shown: in a full list, once rows have
// gone from it, and in a list shorter than the view.
TEST_F(TracksTableViewTest, TheSeparatorLinesEndAtTheLastRow) {
  load(40);
  QQuickItem* albumButton = item("tracksTableHeaderButton" + QString::number(int(C::album)));
  QQuickItem* list = item("tracksTableRows");
  ASSERT_TRUE(albumButton && list);
  const int lineX = int(albumButton->mapToScene(QPointF(-10.5, 0)).x());
  const QColor line = page->property("borderColor").value<QColor>();
  const QPointF listTop = list->mapToScene(QPointF(0, 0));
  // The lowest pixel of the line in the list, and that of the lowest row shown.
  const auto lineEnd = [&] {
    drainEvents();
    const QImage shown = loader->window()->grabWindow();
    int end = -1;
    for (int y = int(listTop.y()); y < int(listTop.y() + list->height()); ++y)
      if (shown.pixelColor(lineX, y) == line) end = y;
    return end;
  };
  // Once the rows have changed: a frame, which brings the list back inside its bounds, and the
  // end of any movement.
  const auto settle = [&] {
    lineEnd();
    waitUntil([&] { return !list->property("moving").toBool(); });
  };
  const auto lastRowEnd = [&] {
    QQuickItem* last = item("tracksTableRow" + QString::number(model->rowCount() - 1));
    const double bottom = last && last->isVisible()
                              ? last->mapToScene(QPointF(0, last->height())).y()
                              : listTop.y() + list->height();
    return int(std::min(bottom, listTop.y() + list->height())) - 1;
  };
  EXPECT_EQ(lineEnd(), int(listTop.y() + list->height()) - 1) << "a full list";

  // The first ten rows selected and deleted while the list shows rows 12 to 35: it then shows
  // the last rows.
  press("tracksTableRow0");
  press("tracksTableRow9", Qt::ShiftModifier);
  ASSERT_EQ(selectedRows().size(), 10);
  list->setProperty("contentY", 12 * 26);
  drainEvents();
  model->deleteSelected();
  waitUntil([&] { return model->count() == 30; });
  settle();
  const int endAfterDelete = lineEnd();
  EXPECT_EQ(endAfterDelete, lastRowEnd()) << "after rows above went";

  // And at the end of the list, where the rows end above the list's bottom.
  list->setProperty("contentY", 0.0);
  press("tracksTableRow0");
  press("tracksTableRow19", Qt::ShiftModifier);
  model->deleteSelected();
  waitUntil([&] { return model->count() == 10; });
  settle();
  EXPECT_EQ(lineEnd(), int(listTop.y()) + 10 * 26 - 1) << "ten rows";
}

// At the default column widths of a 1024-pixel window a duration and the "Time" label show whole.
TEST_F(TracksTableViewTest, ADurationFitsItsDefaultColumn) {
  insert({{.artist = "A", .title = "Short", .duration = 225.0},
          {.artist = "B", .title = "Long", .duration = 3599.0}});
  load(0, 2);
  page->setWidth(1024 - 168);  // the window less the full rail
  drainEvents();
  for (const auto& [rowName, text] :
       {std::pair{"tracksTableRow0", "03:45"}, std::pair{"tracksTableRow1", "59:59"}}) {
    QQuickItem* row = item(rowName);
    ASSERT_NE(row, nullptr) << rowName;
    auto* cell =
        qobject_cast<QQuickItem*>(findByName(row, "cell" + QString::number(int(C::duration))));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->property("text").toString(), text);
    EXPECT_FALSE(cell->property("truncated").toBool()) << text;
  }
  // And so does its header's label.
  QQuickItem* label = item("headerLabel" + QString::number(int(C::duration)));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->property("text").toString(), "Time");
  EXPECT_FALSE(label->property("truncated").toBool());
}

// The column chooser opens where the pointer pressed and keeps inside the window, its list
// scrolling when the window is lower than the 17 columns.
TEST_F(TracksTableViewTest, TheChooserOpensAtThePointerInsideTheWindow) {
  load(1);
  QObject* chooser = findByName(page, "tracksTableColumnChooser");
  ASSERT_NE(chooser, nullptr);
  const QRectF windowRect(QPointF(0, 0), QSizeF(loader->window()->size()));
  QQuickItem* header = item("tracksTableHeader");
  ASSERT_NE(header, nullptr);
  for (const QPoint at : {header->mapToScene(QPointF(200, 13)).toPoint(),
                          header->mapToScene(QPointF(960, 13)).toPoint()}) {
    QTest::mouseClick(loader->window(), Qt::RightButton, {}, at);
    waitUntil([&] { return chooser->property("opened").toBool(); });
    auto* back = qvariant_cast<QQuickItem*>(chooser->property("background"));
    ASSERT_NE(back, nullptr);
    const QRectF shown = back->mapRectToScene(QRectF(0, 0, back->width(), back->height()));
    // The popup's scale animation can end a hair off 1 (800.00000000004 for 800).
    EXPECT_TRUE(windowRect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    if (at.x() + shown.width() <= windowRect.width()) {
      EXPECT_NEAR(shown.x(), at.x(), 1.0);
    }
    auto* list = qvariant_cast<QQuickItem*>(chooser->property("contentItem"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->property("interactive").toBool()) << "17 columns are taller than the window";
    // The wheel over the list scrolls it; Escape closes the chooser.
    const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    for (int i = 0; i < 4; ++i) {
      QWheelEvent wheel(over, loader->window()->mapToGlobal(over), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QGuiApplication::sendEvent(loader->window(), &wheel);
    }
    waitUntil([&] { return list->property("contentY").toReal() > 0; });
    QTest::keyClick(loader->window(), Qt::Key_Escape);
    waitUntil([&] { return !chooser->property("visible").toBool(); });
  }
}

}  // namespace

// As the first page of a start, the table keeps the start-up scan back until its first rows
// are drawn (the scan's listing would take the threads that sort them), and a table that goes
// before its rows came lets go of the scan.
TEST_F(TracksTableViewTest, TheStartupScanWaitsForTheFirstRows) {
  StartupScanGate* gate = StartupScanGate::create(nullptr, nullptr);
  const auto reopen = qScopeGuard([] { StartupScanGate::release(); });
  const char* kPage = R"(
      import QtQuick
      import Sorvella
      TracksTable { objectName: "page"; anchors.fill: parent })";
  insertNumbered(40);
  for (const bool rowsCome : {true, false}) {
    SCOPED_TRACE(rowsCome ? "rows come" : "page goes first");
    StartupScanGate::hold();  // the root view's first frame holds it
    loader = std::make_unique<test::QmlLoader>();
    auto* made = qobject_cast<QQuickItem*>(loader->create(kPage, {}, {1000, 700}));
    ASSERT_NE(made, nullptr) << loader->errors().toStdString();
    auto* rows = qobject_cast<TracksTableModel*>(made->property("tableModel").value<QObject*>());
    ASSERT_NE(rows, nullptr);
    ASSERT_FALSE(rows->loaded());
    gate->resume();  // the root view is drawn; the rows are still being sorted
    EXPECT_FALSE(StartupScanGate::isOpen());
    if (rowsCome) {
      waitUntil([&] { return rows->loaded(); });
      EXPECT_EQ(rows->count(), 40);
    } else {
      loader.reset();
    }
    waitUntil([] { return StartupScanGate::isOpen(); });
    EXPECT_TRUE(StartupScanGate::isOpen());
    loader.reset();
    drainEvents();
  }
  // Made once the gate is open, a table holds nothing back.
  loader = std::make_unique<test::QmlLoader>();
  ASSERT_NE(loader->create(kPage, {}, {1000, 700}), nullptr);
  EXPECT_FALSE(gate->delay());
}
