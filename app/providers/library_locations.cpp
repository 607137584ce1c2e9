/*
 * Keeps the list of library folders in step with its table and adds or deletes rows on request. A
 * watched query delivers every result: the first completes build() through a completer, later ones
 * replace the notifier's value. Adding and deleting only write to the database and leave the list
 * alone; the change comes back through the query.
 */
#include "providers/library_locations.h"

#include <QFileInfo>
#include <stdexcept>

#include "db/db_provider.h"
#include "platform/async/completer.h"
#include "platform/process/chooser.h"

namespace sorvella {

QCoro::Task<QList<LibraryLocation>> LibraryLocations::build(platform::Ref& ref) {
  const std::shared_ptr<Db> db = ref.watch(dbProvider);
  // The first result completes the build; each later one is a new value of the provider.
  auto first = std::make_shared<platform::Completer<QList<LibraryLocation>>>();
  // The callbacks share ownership of the completer, so it outlives the coroutine that awaits it.
  query_ = std::make_unique<platform::WatchedQuery<QList<LibraryLocation>>>(
      db->database(), QSet<QString>{QString::fromLatin1(db::LibraryLocations::tableName)},
      [](platform::Connection& c) {
        const std::vector<LibraryLocation> rows = db::LibraryLocations::all(c);
        return QList<LibraryLocation>(rows.begin(), rows.end());
      },
      [this, first](QList<LibraryLocation> rows) {
        if (!first->isCompleted()) {
          first->complete(std::move(rows));
        } else {
          setData(std::move(rows));
        }
      },
      [this, first](std::exception_ptr error) {
        // An error before any result fails the build itself; a later one becomes the error state,
        // built from the state before it.
        if (!first->isCompleted()) {
          first->fail(error);
        } else {
          setState(
              platform::AsyncValue<QList<LibraryLocation>>::error(error).withPreviousOf(state()));
        }
      });
  // The callbacks hold a bare `this`, so the query has to end with the provider.
  ref.onDispose([this] { query_.reset(); });
  const auto future = first->future();
  co_return co_await future;
}

QCoro::Task<void> LibraryLocations::addLocation() {
  // Taken before the chooser opens: nothing may watch the list any more when it closes.
  const std::shared_ptr<Db> db = ref().read(dbProvider);
  auto choose = platform::chooseFolder(QString());
  const std::optional<QString> chosen = co_await std::move(choose);
  if (!chosen) co_return;
  // The folder's real path: the same folder chosen through a link is the same location.
  const QString path = QFileInfo(*chosen).canonicalFilePath();
  // Qt gives an empty canonical path for a folder that does not exist, which would otherwise be
  // stored as a location.
  if (path.isEmpty()) {
    throw std::runtime_error(
        ("Cannot add the folder " + chosen->toStdString() + ": it does not exist"));
  }
  LibraryLocationsCompanion row;
  row.path = path;
  auto insert = db->run([row](platform::Connection& c) { db::LibraryLocations::insert(c, row); });
  co_await std::move(insert);
}

QCoro::Task<int> LibraryLocations::deleteLocation(qint64 id) {
  const std::shared_ptr<Db> db = ref().read(dbProvider);
  auto remove = db->run([id](platform::Connection& c) {
    // An id that matches no row is no error here: the count is then 0.
    return db::LibraryLocations::deleteWhere(c, QStringLiteral("\"id\" = ?"), {id});
  });
  co_return co_await std::move(remove);
}

QCoro::Task<QStringList> libraryLocationPaths(platform::ProviderContainer& container) {
  const QList<LibraryLocation> rows = co_await container.readFuture(libraryLocationsProvider);
  QStringList paths;
  paths.reserve(rows.size());
  for (const LibraryLocation& row : rows) paths.append(row.path);
  co_return paths;
}

}  // namespace sorvella
