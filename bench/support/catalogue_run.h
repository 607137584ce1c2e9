// Containers for benchmarks: the application's providers over a catalogue file, as the
// program starts them, or over a catalogue given in memory when no file should be read.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "db/db.h"
#include "platform/reactive/reactive.h"
#include "state/tracks_state.h"

namespace sorvella::bench {

// The providers over the catalogue file; the settings row is read first, as at start-up.
struct CatalogueRun {
  explicit CatalogueRun(std::shared_ptr<Db> database);
  explicit CatalogueRun(const QString& file) : CatalogueRun(std::make_shared<Db>(file)) {}

  // The catalogue, loaded unless it is already.
  TracksState load();
  // The catalogue loaded again from the file.
  TracksState reload();

  std::shared_ptr<Db> db;
  platform::ProviderContainer container;
};

// Overrides that give `tracksProvider` the data `catalogue()` and the settings row its
// defaults, without a catalogue file.
std::vector<platform::Override> fixedCatalogue(std::function<TracksState()> catalogue);

}  // namespace sorvella::bench
