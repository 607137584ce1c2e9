// A real catalogue file and settings row, a player on an engine that plays nothing, and the
// home screen's QML offscreen.
#pragma once

#include <QQuickItem>
#include <functional>
#include <memory>

#include "features/library/cover_image_provider.h"
#include "platform/channels/services.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/playback/play_reporter.h"
#include "providers/playback/player.h"
#include "tests/app/providers/catalogue_fixture.h"
#include "tests/harness/qml_loader.h"
#include "tests/platform/audio/fake_audio_engine.h"

namespace sorvella::test {

class HomeScreenTest : public CatalogueProvidersTest {
 protected:
  void SetUp() override {
    CatalogueProvidersTest::SetUp();
    platform::registerCoverCacheIndexService(platform::desktopCoverCacheIndexService(
        [support = dir.filePath("support")] { return support; }));
    CoverImageCacheManger::resetForTesting();
    withPlayer();
  }
  void TearDown() override {
    loader.reset();
    CoverImageCacheManger::resetForTesting();
    platform::ProviderContainer::setRoot(nullptr);
    CatalogueProvidersTest::TearDown();
  }

  // A new run over the same files (what a restart of the program finds).
  void restartProgram() {
    loader.reset();
    platform::ProviderContainer::setRoot(nullptr);
    restart();
    withPlayer();
  }

  // An album of one track; returns its id.
  qint64 addAlbum(const QString& album, const std::function<void(TracksCompanion&)>& more = {}) {
    return insertTrack(album, "Artist of " + album, album + " track", {}, MediaLocation::external,
                       more);
  }

  void storeSections(const std::optional<QString>& text) {
    changeSettings([&](AppStatePersistenceData& row) { row.homeScreenSections = text; });
  }

  // The component, in a navigator of its own as a section's first page.
  QObject* show(const QByteArray& page, QSize size = {1024, 768}) {
    loader = std::make_unique<QmlLoader>();
    QObject* stack = loader->create(
        "import QtQuick.Controls\nimport Sorvella\nStackView { "
        "anchors.fill: parent; initialItem: page; " +
            page + " { id: page } }",
        {}, size);
    EXPECT_TRUE(stack) << loader->errors().toStdString();
    return stack ? stack->property("currentItem").value<QObject*>() : nullptr;
  }

  // The visible items of that name under `root`, in the item tree (delegates included).
  static QList<QQuickItem*> itemsNamed(QObject* root, const QString& name) {
    QList<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      if (item->objectName() == name) out << item;
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    if (auto* item = qobject_cast<QQuickItem*>(root)) walk(item);
    return out;
  }

  std::unique_ptr<QmlLoader> loader;

 private:
  void withPlayer() {
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::overrideWithValue(dbProvider, db),
        overridePlayer([] {
          return std::make_shared<platform::AudioPlayer>(std::make_unique<StartingEngine>(), 7u);
        }),
        platform::overrideWithValue(playReportingProvider, std::make_shared<PlayReporting>()),
    });
    platform::ProviderContainer::setRoot(container.get());
  }
};

}  // namespace sorvella::test
