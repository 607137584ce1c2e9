// Provider container: creating, watching and releasing many family members in one turn.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/reactive/reactive.h"

using namespace sorvella::platform;

namespace {
const auto memberFamily = ProviderFamily<int, int>::autoDispose(
    "memberProvider", [](Ref& ref, const int& n) {
      // The empty callback makes each member carry a dispose handler, so its cost is part of the
      // timing.
      ref.onDispose([] {});
      return n * 2;
    });

// Repeats the pass so that work queued during one round can still run in a later one.
void drain() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

void BM_FamilyMembersWatchedThenReleased(benchmark::State& state) {
  ProviderContainer container;
  const int count = int(state.range(0));
  for (auto _ : state) {
    {
      // Leaving this block destroys every subscription before drain() runs.
      std::vector<Subscription> subs;
      subs.reserve(size_t(count));
      for (int i = 0; i < count; ++i) {
        subs.push_back(container.listen(memberFamily(i), [](const auto&, const int&) {}));
      }
    }
    drain();
    // Each iteration reuses keys 0 to count - 1, so a surviving member would be found again
    // instead of created.
    if (container.elementCount() != 0 || memberFamily.liveMembers() != 0) {
      state.SkipWithError("members survived the end of the turn");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FamilyMembersWatchedThenReleased)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform plugin when constructed;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
