#include "bench/support/catalogue_run.h"

#include "bench/support/ui_loop.h"
#include "db/db_provider.h"
#include "providers/app_state_persistence.h"
#include "providers/tracks.h"

namespace sorvella::bench {

CatalogueRun::CatalogueRun(std::shared_ptr<Db> database)
    : db(std::move(database)), container({platform::overrideWithValue(dbProvider, db)}) {
  awaitTask(container.readFuture(appStatePersistenceProvider));
}

TracksState CatalogueRun::load() {
  return awaitTask(container.readFuture(tracksProvider));
}

TracksState CatalogueRun::reload() {
  container.invalidate(tracksProvider);
  return load();
}

namespace {

class FixedTracks : public Tracks {
 public:
  explicit FixedTracks(std::function<TracksState()> catalogue) : catalogue_(std::move(catalogue)) {}
  QCoro::Task<TracksState> build(platform::Ref&) override { co_return catalogue_(); }

 private:
  std::function<TracksState()> catalogue_;
};

class FixedSettings : public AppStatePersistence {
 public:
  QCoro::Task<AppStatePersistenceData> build(platform::Ref&) override {
    co_return AppStatePersistenceData{};
  }
};

}  // namespace

std::vector<platform::Override> fixedCatalogue(std::function<TracksState()> catalogue) {
  return {
      platform::overrideWith(tracksProvider,
                             std::make_shared<const platform::AsyncNotifierProvider<Tracks>>(
                                 "tracksProvider", false,
                                 [catalogue] { return std::make_unique<FixedTracks>(catalogue); })),
      platform::overrideWith(
          appStatePersistenceProvider,
          std::make_shared<const platform::AsyncNotifierProvider<AppStatePersistence>>(
              "appStatePersistenceProvider", false,
              [] { return std::make_unique<FixedSettings>(); }))};
}

}  // namespace sorvella::bench
