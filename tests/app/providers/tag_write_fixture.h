// The catalogue fixture with the tagging library started and the write queue's timers in the
// test's hands: each queued edit makes a ManualTimer that the test expires when it likes.
#pragma once

#include <QSet>
#include <memory>
#include <vector>

#include "providers/tag_writing.h"
#include "src/bridge/api/tag_bridge.h"
#include "src/bridge/api/tagging.h"
#include "tests/app/providers/catalogue_fixture.h"

namespace sorvella::test {

class ManualTimer : public TagWriteTimer {
 public:
  explicit ManualTimer(std::function<void()> onExpiry) : onExpiry_(std::move(onExpiry)) {}
  void cancel() override { cancelled = true; }
  // Runs the expiry, unless the timer was cancelled or has expired already.
  void expire() {
    if (cancelled || expired) return;
    expired = true;
    onExpiry_();
  }
  bool cancelled = false;
  bool expired = false;

 private:
  std::function<void()> onExpiry_;
};

class TagWriteTest : public CatalogueProvidersTest {
 protected:
  static void SetUpTestSuite() {
    if (!TagBridge::instance().isInitialized()) await(TagBridge::instance().init());
  }
  void SetUp() override {
    CatalogueProvidersTest::SetUp();
    container.reset();
    drainEvents();
    auto timers = timers_;
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::overrideWithValue(dbProvider, db),
        platform::overrideWithValue(tagWriteTimerFactoryProvider,
                                    TagWriteTimerFactory([timers](std::chrono::milliseconds delay,
                                                                  std::function<void()> onExpiry) {
                                      EXPECT_EQ(delay, std::chrono::milliseconds(3000));
                                      auto timer =
                                          std::make_shared<ManualTimer>(std::move(onExpiry));
                                      timers->push_back(timer);
                                      return timer;
                                    }))});
  }

  TagWriting& writing() { return container->notifier(tagWritingProvider); }
  const TagWriterState& queue() { return writing().state(); }
  std::vector<std::shared_ptr<ManualTimer>>& timers() { return *timers_; }
  // Expires the last timer and waits until no flush runs.
  void expireLastTimer() {
    ASSERT_FALSE(timers().empty());
    timers().back()->expire();
    waitUntil([&] { return !queue().isBusy; });
  }
  void queueWrite(TagField field, QList<qint64> ids, std::optional<QString> value) {
    await(writing().queueWrite(field, std::move(ids), std::move(value)));
  }
  // An audio fixture copied to `name` with a row of its own; returns the row's id.
  qint64 trackFile(const QString& fixture, const QString& name, const QString& title) {
    const QString path = dir.copyFixture("audio/" + fixture, name);
    paths_[title] = path;
    return insertTrack("Album", "Artist", title, path);
  }
  QString pathOf(const QString& title) const { return paths_.value(title); }
  Tag fileTag(const QString& title) { return await(readTag(pathOf(title)))->tag; }

 private:
  std::shared_ptr<std::vector<std::shared_ptr<ManualTimer>>> timers_ =
      std::make_shared<std::vector<std::shared_ptr<ManualTimer>>>();
  QHash<QString, QString> paths_;
};

}  // namespace sorvella::test
