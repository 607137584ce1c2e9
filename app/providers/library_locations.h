// `LibraryLocations`, the notifier of `libraryLocationsProvider`: the library folders, the rows
// of `library_locations`, as a live list (every insert, update or delete of the table gives the
// new list), and the adding and removing of folders.
#pragma once

#include <QList>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "db/tables/library_locations_table.h"
#include "platform/persistence/watched_query.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

class LibraryLocations : public platform::AsyncNotifier<QList<LibraryLocation>> {
 public:
  // The first result of the watched query of every row, in the table's own order; later
  // results become new values, a failing query the error state.
  QCoro::Task<QList<LibraryLocation>> build(platform::Ref& ref) override;

  // Asks for a folder with the system's folder chooser and stores its real path (links
  // resolved). Cancelling changes nothing. A folder already in the list fails on the unique
  // path, as does a chooser that cannot run; no scan starts.
  QCoro::Task<void> addLocation();
  // Deletes the row of that id; completes with the number of rows deleted. The folder's tracks
  // stay in the catalogue until the next whole-library scan.
  QCoro::Task<int> deleteLocation(qint64 id);

 private:
  std::unique_ptr<platform::WatchedQuery<QList<LibraryLocation>>> query_;
};

inline const auto libraryLocationsProvider =
    platform::AsyncNotifierProvider<LibraryLocations>::autoDispose("libraryLocationsProvider");

// Once they are known, the paths of the current library folders, in row order. Fails when
// the locations cannot be read.
QCoro::Task<QStringList> libraryLocationPaths(platform::ProviderContainer& container);

}  // namespace sorvella
