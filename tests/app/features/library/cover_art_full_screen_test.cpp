// The full-screen cover offscreen over a real catalogue file: what it shows for a track with a
// cover, without one, missing from the catalogue or with a picture that does not decode, and
// that Escape, Space and a click close it in each of these states.
#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "features/library/cover_image_provider.h"
#include "platform/channels/services.h"
#include "providers/track_art.h"
#include "tests/app/providers/catalogue_fixture.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// Pushes the full-screen cover page onto a StackView for a given track id, waits for its picture
// or its message, and then closes it by key or click. The fixture prepares one folder with a good
// cover, one with a file that is no picture and one with neither, and adds a track for each to the
// catalogue. The container must be the root before any page is created, and the pages must be gone
// before it is released.
class CoverArtFullScreenTest : public CatalogueProvidersTest {
 protected:
  void SetUp() override {
    CatalogueProvidersTest::SetUp();
    // Points the cover cache index at a folder inside the test's own directory, before any cover
    // is looked up.
    platform::registerCoverCacheIndexService(platform::desktopCoverCacheIndexService(
        [support = dir.filePath("support")] { return support; }));
    CoverImageCacheManger::resetForTesting();

    const QString wide = dir.mkdir("music/Wide");
    // Wider than 1024 and twice as wide as high, so a reduced or squashed picture would fail the
    // size check later on.
    QImage scan(1200, 600, QImage::Format_RGB32);
    scan.fill(QColor(20, 160, 40));
    EXPECT_TRUE(scan.save(wide + "/cover.jpg", "JPG"));
    // The track's path lies in the same folder as cover.jpg, which is what ties the picture to it.
    withCover = insertTrack("Wide", "Scanner", "One", wide + "/1.mp3");
    const QString broken = dir.mkdir("music/Broken");
    // The name says JPEG but the content is text: a cover is found and then fails to decode, which
    // has a different message from finding none.
    dir.writeFile("music/Broken/cover.jpg", "<html>not a picture</html>");
    undecodable = insertTrack("Broken", "Nobody", "Two", broken + "/2.mp3");
    withoutCover = insertTrack("Bare", "Nobody", "Three", dir.mkdir("music/Bare") + "/3.mp3");
    catalogue();
    platform::ProviderContainer::setRoot(container.get());
    loader = std::make_unique<QmlLoader>();
  }
  void TearDown() override {
    // The loader goes first, so the QML objects are destroyed while the container they use is
    // still the root. The root pointer is then cleared before the base class tears down.
    loader.reset();
    CoverImageCacheManger::resetForTesting();
    platform::ProviderContainer::setRoot(nullptr);
    CatalogueProvidersTest::TearDown();
  }

  // Returns the navigator with the page open on it, or null when the QML does not load. The loader
  // owns it, so it is valid only as long as that loader.
  QObject* open(qint64 trackId) {
    QObject* nav = loader->create(R"(import QtQuick
      import QtQuick.Controls
      import Sorvella
      StackView {
          objectName: "nav"
          focus: true
          initialItem: Rectangle { objectName: "below"; color: "orange" }
          function pushCover(id) { push(CoverArtPages.fullScreenPageUrl(), { trackId: id }) }
      })",
                                  {}, {640, 480});
    if (!nav) return nullptr;
    QMetaObject::invokeMethod(nav, "pushCover", Q_ARG(QVariant, QVariant(trackId)));
    // The depth alone is not enough: it can reach 2 while the transition still runs. Waiting for
    // busy to clear means later input meets a settled page.
    waitUntil(
        [&] { return nav->property("depth").toInt() == 2 && !nav->property("busy").toBool(); });
    return nav;
  }

  qint64 withCover = 0, undecodable = 0, withoutCover = 0;
  std::unique_ptr<QmlLoader> loader;
};

TEST_F(CoverArtFullScreenTest, ShowsWhatItFindsAndClosesInEveryState) {
  enum class Close { escape, space, click };
  struct Case {
    const char* name;
    std::function<qint64()> track;
    const char* message;  // "" when the cover shows
    Close close;
  };
  // The shown cover is closed in all three ways, the other states in one way each. An id that is
  // not in the catalogue gives the same message as a track without a cover.
  const std::vector<Case> cases{
      {"cover", [&] { return withCover; }, "", Close::space},
      {"coverByEscape", [&] { return withCover; }, "", Close::escape},
      {"coverByClick", [&] { return withCover; }, "", Close::click},
      {"noCover", [&] { return withoutCover; }, "No cover for this track.", Close::space},
      {"notInCatalogue", [] { return qint64(987654); }, "No cover for this track.", Close::click},
      {"undecodable", [&] { return undecodable; }, "The cover cannot be shown.", Close::escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QObject* nav = open(c.track());
    ASSERT_TRUE(nav) << loader->errors().toStdString();
    QObject* view = findByName(nav, "coverArtFullScreenView");
    ASSERT_TRUE(view);
    QObject* message = findByName(view, "coverArtFullScreenMessage");
    QObject* image = findByName(view, "zoomImage");
    if (QString(c.message).isEmpty()) {
      // 1 is Image.Ready; the size is only meaningful once loading has finished.
      waitUntil([&] { return image->property("status").toInt() == 1; });
      // The full decode, its aspect kept, not the 1024 version of the grids.
      EXPECT_EQ(image->property("sourceSize").toSize(), QSize(1200, 600));
      EXPECT_FALSE(message->property("visible").toBool());
    } else {
      waitUntil([&] { return message->property("text").toString() == c.message; });
    }
    // The page below stays drawn, for the blur: the navigator hides it at the end of the push,
    // and the view shows it again in a later turn.
    QObject* below = findByName(nav, "below");
    waitUntil([&] { return below->property("visible").toBool(); });
    // Checked again after the pending events, so a page that is shown briefly and then hidden does
    // not pass.
    drainEvents();
    EXPECT_TRUE(below->property("visible").toBool());

    QQuickWindow* window = loader->window();
    switch (c.close) {
      case Close::escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
      case Close::space:
        QTest::keyClick(window, Qt::Key_Space);
        break;
      case Close::click:
        // The centre of the 640 by 480 window.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(320, 240));
        break;
    }
    waitUntil([&] { return nav->property("depth").toInt() == 1; });
    // A new loader gives the next case a fresh window and navigator. It destroys the objects of
    // this case, so their pointers end here.
    loader = std::make_unique<QmlLoader>();
  }
}

TEST_F(CoverArtFullScreenTest, SpaceWithAModifierDoesNotClose) {
  QObject* nav = open(withoutCover);
  ASSERT_TRUE(nav) << loader->errors().toStdString();
  QTest::keyClick(loader->window(), Qt::Key_Space, Qt::ShiftModifier);
  // Nothing signals that a key was ignored, so the events are drained to give a close the chance
  // to happen before the depth is checked.
  drainEvents();
  EXPECT_EQ(nav->property("depth").toInt(), 2);
}

}  // namespace
