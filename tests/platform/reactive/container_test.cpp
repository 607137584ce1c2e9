/*
 * Checks how values held in a container are computed, updated, shared and disposed of, for plain,
 * family, future and stream providers. The providers are constants shared by the tests, while
 * their state lives in the container each test creates. A state change reaches direct listeners at
 * once, but dependent providers rebuild only when drainEvents() lets the pending flush run. The g_
 * counters are global, so a test resets one before checking its count.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "platform/reactive/reactive.h"
#include "tests/harness/wait.h"

using namespace sorvella::platform;
using sorvella::test::await;
using sorvella::test::drainEvents;

namespace {

// Starts at 0 and serves as the plain settable value behind four providers, each with its own
// state.
class Counter : public Notifier<int> {
 public:
  int build(Ref&) override { return 0; }
  void increment() { setState(state() + 1); }
  void set(int v) { setState(v); }
};

// The comparison lets the container tell a real change from a state that was set again with equal
// values.
struct Pair {
  int a = 0;
  int b = 0;
  bool operator==(const Pair&) const = default;
};
// Each setter replaces the whole pair and carries the other half over, so a change to b alone
// still makes a new state.
class PairNotifier : public Notifier<Pair> {
 public:
  Pair build(Ref&) override { return {}; }
  void setA(int v) { setState({v, state().b}); }
  void setB(int v) { setState({state().a, v}); }
};

const auto counterProvider = NotifierProvider<Counter>::keepAlive("counterProvider");
const auto pairProvider = NotifierProvider<PairNotifier>::keepAlive("pairProvider");

int g_doubledBuilds = 0;
const auto doubledProvider = Provider<int>::autoDispose("doubledProvider", [](Ref& ref) {
  ++g_doubledBuilds;
  return ref.watch(counterProvider) * 2;
});

int g_selectBuilds = 0;
// Depends on a alone, although it reads from the whole pair.
const auto aOnlyProvider = Provider<int>::autoDispose("aOnlyProvider", [](Ref& ref) {
  ++g_selectBuilds;
  return ref.select(pairProvider, [](const Pair& p) { return p.a; });
});

int g_disposed = 0;
// Gives n squared plus the counter, so member 3 is 9 while the counter is 0. The dispose callback
// counts each build that is torn down, by a rebuild as well as by the final release.
const auto squareFamily = ProviderFamily<int, int>::autoDispose("squareProvider", [](Ref& ref, const int& n) {
  ref.onDispose([] { ++g_disposed; });
  return n * n + ref.watch(counterProvider);
});

}  // namespace

TEST(Container, ComputedProviderFollowsItsDependency) {
  ProviderContainer c;
  g_doubledBuilds = 0;
  QList<int> seen;
  // The subscription has to be kept in a variable: it ends with its scope, and an auto-dispose
  // provider without listeners is torn down.
  auto sub = c.listen(doubledProvider, [&](const std::optional<int>&, const int& v) { seen << v; });
  EXPECT_EQ(c.read(doubledProvider), 0);
  c.notifier(counterProvider).increment();
  c.notifier(counterProvider).increment();
  drainEvents();
  // The counter went 0, 1, 2 and the value is twice that. The listener saw no 2 in between,
  // because both changes were waiting when the flush came.
  EXPECT_EQ(c.read(doubledProvider), 4);
  EXPECT_EQ(seen, QList<int>{4});        // rebuilt once for both changes, at the flush
  EXPECT_EQ(g_doubledBuilds, 2);
}

TEST(Container, SelectRebuildsOnlyWhenTheSelectionChanges) {
  ProviderContainer c;
  g_selectBuilds = 0;
  auto sub = c.listen(aOnlyProvider, [](const auto&, const int&) {});
  // The reference stays valid through the test because pairProvider is kept alive.
  auto& pair = c.notifier(pairProvider);
  pair.setB(5);
  drainEvents();
  pair.setB(6);
  drainEvents();
  EXPECT_EQ(g_selectBuilds, 1);
  pair.setA(3);
  drainEvents();
  EXPECT_EQ(g_selectBuilds, 2);
  EXPECT_EQ(c.read(aOnlyProvider), 3);

  QList<int> selected;
  // This listener is called straight from the setter, so no drainEvents() is needed. b is 6 here:
  // setA(9) leaves it alone, the first setB(7) reports 7 and the second changes nothing.
  auto s2 = c.listenSelect(pairProvider, [](const Pair& p) { return p.b; },
                           [&](const std::optional<int>&, const int& b) { selected << b; });
  pair.setA(9);
  pair.setB(7);
  pair.setB(7);
  EXPECT_EQ(selected, QList<int>{7});
}

TEST(Container, DisposalIsDeferredToTheEndOfTheTurn) {
  ProviderContainer c;
  g_disposed = 0;
  {
    auto member = squareFamily(3);
    auto sub = c.listen(member, [](const auto&, const int&) {});
    EXPECT_EQ(c.read(member), 9);
    // Closing the last subscription only schedules the disposal; the flush checks again whether
    // somebody listens.
    sub.close();
    EXPECT_TRUE(c.exists(member));  // still alive in this turn
    // Re-listening in the same turn keeps it.
    auto again = c.listen(member, [](const auto&, const int&) {});
    drainEvents();
    EXPECT_TRUE(c.exists(member));
    EXPECT_EQ(g_disposed, 0);
  }
  // The new subscription ended with the block, so now the member really goes. The container is
  // still alive, which shows that the release caused it and not the container's own end.
  drainEvents();
  EXPECT_EQ(g_disposed, 1);
  EXPECT_EQ(squareFamily.liveMembers(), 0u);
}

TEST(Container, ManyFamilyMembersAreAllDisposedWhenReleased) {
  ProviderContainer c;
  g_disposed = 0;
  const size_t before = c.elementCount();
  {
    // Each subscription keeps its member alive; all of them end together when the vector goes out
    // of scope.
    std::vector<Subscription> subs;
    for (int i = 0; i < 10000; ++i) subs.push_back(c.listen(squareFamily(i), [](const auto&, const int&) {}));
    drainEvents();
    EXPECT_EQ(squareFamily.liveMembers(), 10000u);
  }
  drainEvents();
  EXPECT_EQ(g_disposed, 10000);
  EXPECT_EQ(squareFamily.liveMembers(), 0u);
  EXPECT_EQ(c.elementCount(), before + 1);  // counterProvider stays: it is kept alive
}

// Invalidating the family reaches both listened members. Each one's dispose callback runs before
// it is built again, with the same values as before: 4 and 16 with the counter at 0.
TEST(Container, FamilyInvalidationRebuildsEveryMember) {
  ProviderContainer c;
  g_disposed = 0;
  auto a = squareFamily(2);
  auto b = squareFamily(4);
  auto sa = c.listen(a, [](const auto&, const int&) {});
  auto sb = c.listen(b, [](const auto&, const int&) {});
  c.invalidate(squareFamily);
  drainEvents();
  EXPECT_EQ(g_disposed, 2);  // each member's previous build was torn down
  EXPECT_EQ(c.read(a), 4);
  EXPECT_EQ(c.read(b), 16);
  EXPECT_EQ(squareFamily(2), a);  // same argument, same member while in use
}

namespace {
// The run number picks the slot in g_pending, which has room for two: slowProvider must not be
// built a third time without resetting this.
int g_futureRuns = 0;
Completer<int>* g_pending[2] = {nullptr, nullptr};
// Stays suspended until the test completes it by hand. The completer lives in the coroutine's own
// frame, so the published pointer is good only until that run finishes.
const auto slowProvider = FutureProvider<int>::keepAlive("slowProvider", [](Ref&) -> QCoro::Task<int> {
  const int run = g_futureRuns++;
  Completer<int> c;
  g_pending[run] = &c;
  const int v = co_await c.future();
  co_return v;
});
}  // namespace

TEST(Container, ASupersededAsyncBuildNeverOverwritesANewerOne) {
  ProviderContainer c;
  g_futureRuns = 0;
  auto sub = c.listen(slowProvider, [](const auto&, const auto&) {});
  // Listening has already run the build up to its first suspension, so its completer is there
  // without draining events.
  ASSERT_NE(g_pending[0], nullptr);
  Completer<int>* first = g_pending[0];
  c.invalidate(slowProvider);
  drainEvents();
  ASSERT_EQ(g_futureRuns, 2);
  Completer<int>* second = g_pending[1];
  second->complete(2);
  EXPECT_EQ(c.read(slowProvider).value(), 2);
  // This needs the superseded coroutine to be still suspended, since the completer is part of it.
  // Its result is dropped and the value stays 2.
  first->complete(1);  // the older build finishing late
  EXPECT_EQ(c.read(slowProvider).value(), 2);
  EXPECT_FALSE(c.read(slowProvider).isLoading());
}

namespace {
// Fails only after a suspension, so the error arrives through the future and not while the build
// is being started.
const auto failingProvider = FutureProvider<int>::autoDispose("failingProvider", [](Ref&) -> QCoro::Task<int> {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  throw std::runtime_error("nope");
});
int g_valueBuilds = 0;
// The pause leaves time to look at the provider while it is still loading.
const auto valueFamily = FutureProviderFamily<int, int>::autoDispose("valueProvider", [](Ref&, const int& n) -> QCoro::Task<int> {
  ++g_valueBuilds;
  co_await QCoro::sleepFor(std::chrono::milliseconds(20));
  co_return n + 1;
});
}  // namespace

// Nobody listens here, so the pending future alone must hold the member. The single build shows
// that it was not dropped and started over while waiting.
TEST(Container, ReadFutureKeepsAnAutoDisposeMemberAliveUntilItSettles) {
  ProviderContainer c;
  g_valueBuilds = 0;
  EXPECT_EQ(await(c.readFuture(valueFamily(41))), 42);
  EXPECT_EQ(g_valueBuilds, 1);
  drainEvents();
  EXPECT_EQ(valueFamily.liveMembers(), 0u);
  EXPECT_THROW(await(c.readFuture(failingProvider)), std::runtime_error);
}

TEST(Container, AsyncValueKeepsPreviousDataWhileReloading) {
  ProviderContainer c;
  g_valueBuilds = 0;
  auto member = valueFamily(1);
  QList<bool> loading;
  auto sub = c.listen(member, [&](const auto&, const AsyncValue<int>& v) { loading << v.isLoading(); });
  EXPECT_EQ(await(c.readFuture(member)), 2);
  c.invalidate(member);
  drainEvents();
  // The drain started the second build, which sleeps 20 ms, so this read falls within its loading
  // time and still finds the 2 of the first build.
  const AsyncValue<int> during = c.read(member);
  EXPECT_TRUE(during.isLoading());
  EXPECT_EQ(during.value(), 2);
  EXPECT_EQ(await(c.readFuture(member)), 2);
  EXPECT_EQ(loading.last(), false);
}

namespace {
const auto flagProvider = NotifierProvider<Counter>::keepAlive("flagProvider");
const auto leftProvider = NotifierProvider<Counter>::keepAlive("leftProvider");
const auto rightProvider = NotifierProvider<Counter>::keepAlive("rightProvider");
// Only one of left and right is watched in a given build, depending on the flag.
const auto dynamicProvider = Provider<int>::autoDispose("dynamicProvider", [](Ref& ref) {
  return ref.watch(flagProvider) == 0 ? ref.watch(leftProvider) : ref.watch(rightProvider);
});
}  // namespace

// With the flag at 0 the value follows left, so setting right to 7 goes unnoticed. Setting the
// flag to 1 moves the value from 0 to 7, and the old dependency on left must then be gone.
TEST(Container, DependenciesAreCollectedAgainOnEachBuild) {
  ProviderContainer c;
  QList<int> seen;
  auto sub = c.listen(dynamicProvider, [&](const auto&, const int& v) { seen << v; });
  c.notifier(rightProvider).set(7);  // not a dependency yet
  drainEvents();
  EXPECT_TRUE(seen.isEmpty());
  c.notifier(flagProvider).set(1);
  drainEvents();
  EXPECT_EQ(seen, QList<int>{7});
  c.notifier(leftProvider).set(3);  // no longer a dependency
  drainEvents();
  EXPECT_EQ(seen, QList<int>{7});
}

namespace {
class Recording : public Notifier<int> {
 public:
  int build(Ref&) override {
    // Registered before build returns its first value, which is why that value is logged too, as
    // "none->1".
    listenSelf([this](const std::optional<int>& prev, const int& next) {
      log << QString("%1->%2").arg(prev ? QString::number(*prev) : "none").arg(next);
    });
    return 1;
  }
  void set(int v) { setState(v); }
  QStringList log;
};
const auto recordingProvider = NotifierProvider<Recording>::keepAlive("recordingProvider");
}  // namespace

// The first value counts as a change from none, like every later one.
TEST(Container, ListenSelfSeesEveryStateChange) {
  ProviderContainer c;
  // Getting the notifier runs its build, and the sets below log at once, so the test needs no
  // drainEvents().
  auto& n = c.notifier(recordingProvider);
  n.set(2);
  n.set(2);  // equal: no change
  n.set(5);
  EXPECT_EQ(n.log.join(" "), "none->1 1->2 2->5");
}

TEST(Container, OverridesReplaceProvidersAndFamilies) {
  auto replacement = std::make_shared<ProviderFamily<int, int>>(
      "squareProvider", true, [](Ref&, const int& n) { return -n; });
  // Overrides belong to the container they are given to: here member 5 gives -5, while the plain
  // container below still computes 25.
  ProviderContainer c({overrideWithValue(doubledProvider, 99), squareFamily.overrideWith(replacement)});
  EXPECT_EQ(c.read(doubledProvider), 99);
  EXPECT_EQ(c.read(squareFamily(5)), -5);
  ProviderContainer plain;
  EXPECT_EQ(plain.read(squareFamily(5)), 25);
}

namespace {
// The lambda has its own copy of n, which lives as long as the connection. The timer has no
// parent, so the dispose callback must delete it, and that also ends the connection.
const auto tickerProvider = StreamProvider<int>::autoDispose("tickerProvider", [](Ref& ref, StreamSink<int> sink) {
  auto* timer = new QTimer();
  int n = 0;
  QObject::connect(timer, &QTimer::timeout, [sink, n]() mutable { sink.add(++n); });
  timer->start(1);
  ref.onDispose([timer] { delete timer; });
});
}  // namespace

TEST(Container, StreamProviderDeliversEventsUntilDisposed) {
  ProviderContainer c;
  QList<int> seen;
  {
    auto sub = c.listen(tickerProvider, [&](const auto&, const AsyncValue<int>& v) {
      // The listener is also called for states without data, which have no value to read.
      if (v.hasData()) seen << *v.value();
    });
    sorvella::test::waitUntil([&] { return seen.size() >= 3; });
  }
  drainEvents();
  EXPECT_FALSE(c.exists(tickerProvider));
  // More ticks may have arrived before the subscription ended, so only the first three are
  // compared.
  EXPECT_EQ(seen.mid(0, 3), (QList<int>{1, 2, 3}));
}
