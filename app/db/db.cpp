#include "db/db.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/log.h"
#include "core/paths.h"

namespace sorvella {

using platform::Connection;
using platform::TableUpdate;
using platform::TableUpdates;
using platform::UpdateKind;

Db::Db()
    : Db(std::function<QString()>([] { return QDir(Paths::dbRootPath()).filePath("db.sqlite"); })) {
}

Db::Db(QString filePath) : Db(std::function<QString()>([filePath] { return filePath; })) {}

Db::Db(std::function<QString()> path)
    : migration_(std::make_shared<const db::MigrationStrategy>(db::buildMigrationStrategy())) {
  auto migration = migration_;
  database_ = std::make_unique<platform::Database>([path = std::move(path), migration] {
    const QString file = path();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
      throw std::runtime_error(("Cannot create the database folder " + folder).toStdString());
    }
    return platform::OpenOptions{file,
                                 [migration](Connection& c) { db::openCatalogue(c, *migration); }};
  });
  database_->setUpdateRule(&Db::addCascadedUpdates);
  database_->setOpenFailureHandler([](std::exception_ptr error) {
    qCCritical(lcDb).noquote() << withError(QStringLiteral("Opening the catalogue database failed"),
                                            error);
  });
}

Db::~Db() = default;

void Db::addCascadedUpdates(TableUpdates& updates) {
  const bool parentDeleted =
      std::any_of(updates.cbegin(), updates.cend(), [](const TableUpdate& u) {
        const bool parent =
            u.table == QLatin1String("playlists") || u.table == QLatin1String("tracks");
        return parent && (u.kind == UpdateKind::Delete || u.kind == UpdateKind::Unknown);
      });
  if (parentDeleted) updates.insert({QStringLiteral("playlists_tracks"), UpdateKind::Delete});
}

void Db::beginWriteBurst(Connection& c) {
  c.executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = %1;").arg(kBurstCheckpointPages));
}

void Db::endWriteBurst(Connection& c) {
  // SQLite's own default; the file is never opened with another.
  c.executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = 1000;"));
  c.executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
}

QCoro::Task<std::vector<Track>> Db::allTracks() {
  // The worker's result reaches the awaiting side as a copy; for the whole table only the
  // pointer is copied and the rows are moved out.
  auto tracks = co_await database_->run(
      [](Connection& c) { return std::make_shared<std::vector<Track>>(db::Tracks::all(c)); });
  co_return std::move(*tracks);
}

QCoro::Task<std::optional<PlaylistWithTracksResult>> Db::playlistWithTracks(qint64 playlistId) {
  co_return co_await database_->run(
      [playlistId](Connection& c) { return db::readPlaylistWithTracks(c, playlistId); });
}

}  // namespace sorvella
