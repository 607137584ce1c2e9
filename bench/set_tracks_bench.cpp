// Filling the play queue: AppState::setTracks with 1,000 catalogue tracks, each with its media
// item and cover lookup (cover.jpg or folder.jpg beside the file, present for half the albums),
// until the player has taken the queue. The player runs on an engine that opens every file in
// the next turn of the event loop, so the figure is the queue's own cost.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTemporaryDir>

#include "bench/support/synthetic_tracks.h"
#include "db/db_provider.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/playback/player.h"
#include "tests/platform/audio/fake_audio_engine.h"

namespace {

using namespace sorvella;

class OpeningEngine : public test::FakeAudioEngine {
 public:
  void open(quint64 item, const QUrl& uri, qint64 startMs, bool paused) override {
    FakeAudioEngine::open(item, uri, startMs, paused);
    QMetaObject::invokeMethod(
        this, [this, item] { if (current == item) emit itemStarted(item, 180000); }, Qt::QueuedConnection);
  }
};

template <typename T>
void run(QCoro::Task<T> task) {
  bool done = false;
  auto wrapper = [](QCoro::Task<T> t, bool* d) -> QCoro::Task<void> {
    co_await std::move(t);
    *d = true;
  }(std::move(task), &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void BM_SetTracks(benchmark::State& state) {
  const int count = int(state.range(0));
  QTemporaryDir dir;
  std::vector<Track> tracks = bench::syntheticTracks(count);
  // Each album in a folder of its own; every other folder has a cover image.
  QHash<QString, QString> folders;
  for (Track& t : tracks) {
    const QString key = t.album + '\x1f' + t.artist;
    auto it = folders.find(key);
    if (it == folders.end()) {
      const QString folder = dir.filePath(QStringLiteral("album%1").arg(folders.size()));
      QDir().mkpath(folder);
      if (folders.size() % 2 == 0) {
        QFile cover(folder + QStringLiteral("/cover.jpg"));
        cover.open(QIODevice::WriteOnly);
      }
      it = folders.insert(key, folder);
    }
    t.location = MediaLocation::external;
    t.path = *it + QStringLiteral("/%1.flac").arg(t.id);
  }

  platform::ProviderContainer container({
      platform::overrideWithValue(dbProvider, std::make_shared<Db>(dir.filePath("db.sqlite"))),
      overridePlayer([] {
        return std::make_shared<platform::AudioPlayer>(std::make_unique<OpeningEngine>(), 1u);
      }),
  });
  auto& app = container.notifier(appStateProvider);
  for (auto _ : state) {
    run(app.setTracks(tracks));
    state.PauseTiming();
    // The writes and the current-track lookup of that load settle outside the measurement.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SetTracks)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
