#include <gtest/gtest.h>

#include <QList>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "core/freed_elsewhere.h"

using namespace sorvella;

namespace {

// Tells the thread it was destroyed on.
struct Witness {
  std::shared_ptr<std::atomic<QThread*>> diedOn;
  explicit Witness(std::shared_ptr<std::atomic<QThread*>> at) : diedOn(std::move(at)) {}
  Witness(Witness&& o) noexcept : diedOn(std::move(o.diedOn)) {}
  ~Witness() {
    if (diedOn) diedOn->store(QThread::currentThread());
  }
};

QThread* const kNotYet = nullptr;

TEST(FreedElsewhere, ValuesDieOnAPoolThreadNotTheCallers) {
  struct Case {
    const char* name;
    void (*give)(std::shared_ptr<std::atomic<QThread*>>);
  };
  const Case cases[] = {
      {"taken value",
       [](std::shared_ptr<std::atomic<QThread*>> at) { freeElsewhere(Witness(std::move(at))); }},
      {"shared owner's last reference",
       [](std::shared_ptr<std::atomic<QThread*>> at) {
         const std::shared_ptr<const Witness> held = freedElsewhere(new Witness(std::move(at)));
         const std::shared_ptr<const Witness> other = held;
       }},
      {"list holding the last reference",
       [](std::shared_ptr<std::atomic<QThread*>> at) {
         QList<std::shared_ptr<Witness>> list{std::make_shared<Witness>(std::move(at))};
         freeElsewhere(std::move(list));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto diedOn = std::make_shared<std::atomic<QThread*>>(kNotYet);
    c.give(diedOn);
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_NE(diedOn->load(), kNotYet);
    EXPECT_NE(diedOn->load(), QThread::currentThread());
  }
}

TEST(FreedElsewhere, ASharedListStaysWholeForItsOtherHolders) {
  auto diedOn = std::make_shared<std::atomic<QThread*>>(kNotYet);
  QList<std::shared_ptr<Witness>> kept{std::make_shared<Witness>(diedOn),
                                       std::make_shared<Witness>(nullptr)};
  QList<std::shared_ptr<Witness>> given = kept;
  freeElsewhere(std::move(given));
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(diedOn->load(), kNotYet);
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(kept.front()->diedOn, diedOn);
  kept.clear();
  EXPECT_EQ(diedOn->load(), QThread::currentThread());
}

}  // namespace
