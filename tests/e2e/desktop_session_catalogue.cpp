// The catalogue file a test prepares before the program starts (library location, track rows,
// play queue, settings row) and reads back afterwards.
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include <sqlite3.h>

#include "db/db.h"
#include "db/tables/app_state_persistence_table.h"
#include "db/tables/library_locations_table.h"
#include "db/tables/play_state_persistence_table.h"
#include "db/tables/tracks_table.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/wait.h"

namespace sorvella::e2e {

namespace {

// Throws, so nothing after a call to it runs: callers release their SQLite handle first.
[[noreturn]] void fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

}  // namespace

void DesktopSession::seedLibraryLocation() {
  writeCatalogue([library = libraryDir()](platform::Connection& c) {
    // A location already stored is kept, so calling this again, or before seedLibrary(), adds no
    // second row.
    if (!db::LibraryLocations::all(c).empty()) return;
    LibraryLocationsCompanion location;
    location.path = library;
    db::LibraryLocations::insert(c, location);
  });
}

std::vector<qint64> DesktopSession::seedLibrary(const QStringList& fixtures) {
  const QStringList copies = copyIntoLibrary(fixtures);
  seedLibraryLocation();
  std::vector<qint64> ids;
  // The rows go in as one transaction, in the order of `copies`, which is what makes `ids` follow
  // the fixtures. Capturing by reference works because writeCatalogue() waits for the transaction.
  writeCatalogue([&](platform::Connection& c) {
    for (const QString& path : copies) {
      const QFileInfo copied(path);
      TracksCompanion t;
      t.album = QStringLiteral("Seeded Album");
      t.artist = QStringLiteral("Seeded Artist");
      // Only the last extension is cut: "02 bare.flac" gives "02 bare", and "a.b.flac" would give
      // "a.b".
      t.title = copied.completeBaseName();
      t.format = copied.suffix().toLower();
      // Time and size are those of the copy, so the quick scan at the start takes the file as
      // unchanged and keeps this row; touchForRescan() breaks that match on purpose.
      t.lastModified = copied.lastModified();
      t.location = MediaLocation::external;
      t.path = path;
      t.size = copied.size();
      // Fixed, whatever the file lasts: a 30-second toneFile() also stands as one second until a
      // rescan reads it.
      t.duration = 1.0;
      ids.push_back(db::Tracks::insert(c, t));
    }
  });
  return ids;
}

void DesktopSession::seedQueue(const std::vector<qint64>& ids, std::optional<qint64> currentId,
                               std::optional<qint64> positionSeconds) {
  // SQLite can create a missing file but not the folders above it.
  QDir().mkpath(QFileInfo(cataloguePath()).absolutePath());
  Db db(cataloguePath());
  const QString queue = encodeQueueTrackIds(QList<qint64>(ids.begin(), ids.end()));
  auto write = db.transaction([=](platform::Connection& c) {
    auto row = db::PlayStatePersistence::readRow(c);
    // The existing row is updated when there is one, so a second call replaces the queue instead
    // of adding a row.
    const qint64 id = row ? row->id : db::PlayStatePersistence::insertDefaultRow(c);
    PlayStatePersistenceCompanion change;
    change.queueTrackIds = queue;
    change.currentTrackId = platform::ColumnValue<qint64>::of(currentId);
    change.currentTrackPosition = platform::ColumnValue<qint64>::of(positionSeconds);
    db::PlayStatePersistence::updateRow(c, id, change);
  });
  // Waits while `db` is still in scope, as the transaction runs on it.
  test::await(std::move(write), 30s);
}

void DesktopSession::writeCatalogue(const std::function<void(platform::Connection&)>& write) {
  QDir().mkpath(QFileInfo(cataloguePath()).absolutePath());
  Db db(cataloguePath());
  auto run = db.transaction([write](platform::Connection& c) { write(c); });
  test::await(std::move(run), 30s);
}

// A plain insert that, unlike seedQueue(), looks for no earlier row: meant for a catalogue without
// a settings row.
void DesktopSession::seedSettings(const AppStatePersistenceCompanion& row) {
  writeCatalogue([&row](platform::Connection& c) { db::AppStatePersistence::insert(c, row); });
}

AppStatePersistenceCompanion DesktopSession::lightWindow(const QSize& size) {
  AppStatePersistenceCompanion row;
  row.theme = QStringLiteral("light");
  row.windowX = 0;
  row.windowY = 0;
  row.windowWidth = size.width();
  row.windowHeight = size.height();
  return row;
}

// A column name cannot be a bound parameter, so it is joined into the SQL as it stands. A null
// result means either no row or a NULL in the column.
QVariant DesktopSession::storedSetting(const QString& column) {
  const auto rows = queryCatalogue("SELECT " + column + " FROM app_state_persistence");
  return rows.isEmpty() ? QVariant() : rows.front().value(0);
}

QList<QVariantList> DesktopSession::queryCatalogue(const QString& sql,
                                                   const QVariantList& arguments) {
  sqlite3* db = nullptr;
  const QByteArray file = cataloguePath().toUtf8();
  // Read-only mode never creates the file, so a query before the catalogue exists throws.
  if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // A failed open usually still leaves a handle, which holds the message and must be closed; the
    // text is copied out before the close. Without memory for a handle `db` is null, and closing
    // null does nothing.
    const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    fail("cannot open the catalogue: " + message);
  }
  // Waits up to 10 seconds for a lock, as the running program may be writing to the same file.
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* statement = nullptr;
  const QByteArray query = sql.toUtf8();
  if (sqlite3_prepare_v2(db, query.constData(), -1, &statement, nullptr) != SQLITE_OK) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    fail("cannot prepare " + sql + ": " + message);
  }
  for (int i = 0; i < arguments.size(); ++i) {
    const QVariant& value = arguments[i];
    if (value.isNull()) {
      // SQLite counts parameters from 1: arguments[0] fills the first placeholder.
      sqlite3_bind_null(statement, i + 1);
    } else if (value.typeId() == QMetaType::QString) {
      const QByteArray bytes = value.toString().toUtf8();
      // SQLITE_TRANSIENT has SQLite take its own copy, needed because `bytes` is gone before the
      // statement runs.
      sqlite3_bind_text(statement, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else if (value.typeId() == QMetaType::Double) {
      sqlite3_bind_double(statement, i + 1, value.toDouble());
    } else {
      // Integers and booleans end up here; true is bound as 1.
      sqlite3_bind_int64(statement, i + 1, value.toLongLong());
    }
  }
  QList<QVariantList> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    QVariantList row;
    for (int col = 0; col < sqlite3_column_count(statement); ++col) {
      // The type is that of the value in this row, not the declared one, so one column can yield
      // different QVariant types from row to row.
      switch (sqlite3_column_type(statement, col)) {
        case SQLITE_INTEGER:
          row << QVariant::fromValue<qint64>(sqlite3_column_int64(statement, col));
          break;
        case SQLITE_FLOAT:
          row << sqlite3_column_double(statement, col);
          break;
        case SQLITE_NULL:
          row << QVariant();
          break;
        default:
          row << QString::fromUtf8(
              reinterpret_cast<const char*>(sqlite3_column_text(statement, col)));
      }
    }
    rows << row;
  }
  // The statement goes first: sqlite3_close() refuses a connection that still has one open.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

}  // namespace sorvella::e2e
