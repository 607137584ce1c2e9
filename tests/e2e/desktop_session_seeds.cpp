// The seeding half of DesktopSession: what the program finds on disk when it starts.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "db/db.h"
#include "db/tables/app_state_persistence_table.h"
#include "db/tables/library_locations_table.h"
#include "db/tables/play_state_persistence_table.h"
#include "db/tables/tracks_table.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/wait.h"

namespace sorvella::e2e {

namespace {

[[noreturn]] void fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

}  // namespace

// --- seeding ---------------------------------------------------------------------------------

std::vector<qint64> DesktopSession::seedLibrary(const QStringList& fixtures) {
  struct Seed {
    QString path;
    QString format;
    QDateTime modified;
    qint64 size;
  };
  std::vector<Seed> seeds;
  int n = 0;
  for (const QString& fixture : fixtures) {
    const QFileInfo source(test::fixturePath("audio/" + fixture));
    const QString target = QStringLiteral("%1/%2 %3")
                               .arg(libraryDir())
                               .arg(++n, 2, 10, QChar('0'))
                               .arg(source.fileName());
    QFile::remove(target);
    if (!QFile::copy(source.filePath(), target)) fail("cannot copy " + source.filePath());
    // Time and size are read from the copy, not the fixture, so the row agrees with the file the
    // program will find. touchForRescan breaks that agreement on purpose.
    const QFileInfo copied(target);
    seeds.push_back({target, copied.suffix().toLower(), copied.lastModified(), copied.size()});
  }
  QDir().mkpath(QFileInfo(cataloguePath()).absolutePath());
  Db db(cataloguePath());
  const QString library = libraryDir();
  auto write = db.transaction([seeds, library](platform::Connection& c) {
    std::vector<qint64> ids;
    // The folder is added only to an empty table, so seeding again does not list the library
    // twice.
    if (db::LibraryLocations::all(c).empty()) {
      LibraryLocationsCompanion location;
      location.path = library;
      db::LibraryLocations::insert(c, location);
    }
    for (const Seed& seed : seeds) {
      TracksCompanion t;
      // The title is the file name without its last suffix, "01 bare" for "01 bare.flac". With the
      // fixed album and artist it lets a test tell a seeded row from one filled with the file's
      // own tags.
      const QString name = QFileInfo(seed.path).completeBaseName();
      t.album = QStringLiteral("Seeded Album");
      t.artist = QStringLiteral("Seeded Artist");
      t.title = name;
      t.format = seed.format;
      t.lastModified = seed.modified;
      t.location = MediaLocation::external;
      t.path = seed.path;
      t.size = seed.size;
      t.duration = 1.0;
      ids.push_back(db::Tracks::insert(c, t));
    }
    return ids;
  });
  return test::await(std::move(write), 30s);
}

// Changes the existing play state row, or a default one inserted for the purpose, so the queue,
// the current track and its position land in the same row.
void DesktopSession::seedQueue(const std::vector<qint64>& ids, std::optional<qint64> currentId,
                               std::optional<qint64> positionSeconds) {
  QDir().mkpath(QFileInfo(cataloguePath()).absolutePath());
  Db db(cataloguePath());
  const QString queue = encodeQueueTrackIds(QList<qint64>(ids.begin(), ids.end()));
  auto write = db.transaction([=](platform::Connection& c) {
    auto row = db::PlayStatePersistence::readRow(c);
    const qint64 id = row ? row->id : db::PlayStatePersistence::insertDefaultRow(c);
    PlayStatePersistenceCompanion change;
    change.queueTrackIds = queue;
    change.currentTrackId = platform::ColumnValue<qint64>::of(currentId);
    change.currentTrackPosition = platform::ColumnValue<qint64>::of(positionSeconds);
    db::PlayStatePersistence::updateRow(c, id, change);
  });
  test::await(std::move(write), 30s);
}

// Makes the catalogue's folder if needed, since tests call this before the program has first run.
// It waits for the transaction to finish before the local Db goes out of scope.
void DesktopSession::writeCatalogue(const std::function<void(platform::Connection&)>& write) {
  QDir().mkpath(QFileInfo(cataloguePath()).absolutePath());
  Db db(cataloguePath());
  auto run = db.transaction([write](platform::Connection& c) { write(c); });
  test::await(std::move(run), 30s);
}

void DesktopSession::seedSettings(const AppStatePersistenceCompanion& row) {
  // Capturing the row by reference works because writeCatalogue returns only after the transaction
  // has run.
  writeCatalogue([&row](platform::Connection& c) { db::AppStatePersistence::insert(c, row); });
}

// Inserts a settings row of its own. A test that needs further settings fills one companion,
// passes it to seedSettings and then calls start and waitForWindow itself.
void DesktopSession::startOnSection(const QString& section) {
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = section;
  seedSettings(settings);
  start();
  waitForWindow();
}

// A later value for the same name replaces the earlier one. A process receives its environment at
// launch, so this has to come before start().
void DesktopSession::setProgramEnvironment(const QString& name, const QString& value) {
  extra_.insert(name, value);
}

void DesktopSession::touchForRescan(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) ||
      !file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                        QFileDevice::FileModificationTime))
    fail("cannot change the modification time of " + path);
}

QString DesktopSession::installProgram(const QString& name, const QByteArray& script) {
  const QString bin = root_.filePath("bin");
  QDir().mkpath(bin);
  const QString path = bin + "/" + name;
  QFile file(path);
  // A short write counts as a failure too, so a cut-off script is never installed.
  if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
    fail("cannot write " + path);
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                      QFile::ExeOther);
  setProgramEnvironment("PATH", bin + ":" + environment().value("PATH"));
  return path;
}

}  // namespace sorvella::e2e
