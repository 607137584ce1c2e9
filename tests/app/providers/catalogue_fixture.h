// A catalogue file in a temporary folder, a provider container reading it, and small helpers
// to put rows into it and read them back behind the catalogue's back.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "db/db.h"
#include "db/db_provider.h"
#include "platform/reactive/reactive.h"
#include "providers/app_state_persistence.h"
#include "providers/lookups.h"
#include "providers/tracks.h"
#include "tests/app/db/catalogue_fixture.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/wait.h"

namespace sorvella::test {

class CatalogueProvidersTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    setUpPaths();
    log.emplace();
    restart();
  }
  void TearDown() override {
    container.reset();
    db.reset();
    drainEvents();
    log.reset();
    CatalogueTest::TearDown();
  }

  // A new run over the same catalogue file.
  void restart() {
    container.reset();
    db.reset();
    drainEvents();
    db = std::make_shared<Db>(dir.filePath("catalogue.sqlite"));
    container = std::make_unique<platform::ProviderContainer>(
        std::vector<platform::Override>{platform::overrideWithValue(dbProvider, db)});
  }

  Tracks& tracks() { return container->notifier(tracksProvider); }
  AppStatePersistence& settings() { return container->notifier(appStatePersistenceProvider); }
  TracksState catalogue() { return await(container->readFuture(tracksProvider)); }
  AppStatePersistenceData settingsRow() {
    return await(container->readFuture(appStatePersistenceProvider));
  }

  // Changes the settings and waits until the notifier holds the change.
  void changeSettings(const std::function<void(AppStatePersistenceData&)>& change) {
    settingsRow();
    bool applied = false;
    await(settings().updateValue([&](const AppStatePersistenceData& d) {
      AppStatePersistenceData next = d;
      change(next);
      applied = true;
      return next;
    }));
    waitUntil([&] { return applied; });
  }

  // Inserts a row straight into the table; returns its id.
  qint64 insertTrack(const QString& album, const QString& artist, const QString& title,
                     const QString& path = {}, MediaLocation location = MediaLocation::external,
                     const std::function<void(TracksCompanion&)>& more = {}) {
    TracksCompanion c;
    c.album = album;
    c.artist = artist;
    c.title = title;
    c.format = QStringLiteral("mp3");
    c.lastModified = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::LocalTime);
    c.location = location;
    c.path = path.isEmpty() ? QStringLiteral("/music/%1/%2.mp3").arg(album, title) : path;
    if (more) more(c);
    return await(db->run([c](platform::Connection& conn) { return db::Tracks::insert(conn, c); }));
  }

  // The stored row, read without the catalogue.
  std::optional<Track> storedTrack(qint64 id) {
    return await(db->run([id](platform::Connection& c) {
      return db::Tracks::selectFirst(c, "SELECT * FROM tracks WHERE id = ?", {id});
    }));
  }
  void execute(const QString& sql, std::vector<platform::SqlValue> args = {}) {
    await(db->run([sql, args](platform::Connection& c) { c.execute(sql, args); }));
  }
  qint64 count(const QString& sql) {
    return await(db->run([sql](platform::Connection& c) {
      qint64 n = 0;
      c.query(sql, {}, [&](const platform::Statement& s) { n = s.intAt(0); });
      return n;
    }));
  }

  std::shared_ptr<Db> db;
  std::unique_ptr<platform::ProviderContainer> container;
  std::optional<test::LogCapture> log;
};

}  // namespace sorvella::test
