// The tracks-table tests' fixture: a catalogue file in a temporary folder with the real
// catalogue and settings notifiers, real audio files to delete, the modifier keys under the
// test's control and the play queue replaced by a recorder.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "db/db_provider.h"
#include "features/tracks_table/held_modifiers.h"
#include "features/tracks_table/tracks_table_config_provider.h"
#include "features/tracks_table/tracks_table_model.h"
#include "features/tracks_table/tracks_table_state.h"
#include "providers/app_state_persistence.h"
#include "providers/tracks.h"
#include "tests/app/db/catalogue_fixture.h"
#include "tests/app/features/tracks_table/track_samples.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/wait.h"

namespace sorvella::test {

using namespace sorvella::platform;

struct Spec {
  QString artist;
  QString title;
  QString album = QStringLiteral("Album");
  std::optional<qint64> year;
  std::optional<double> duration;
};

class TracksTableFixture : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    setUpPaths();
    QDir().mkpath(dir.filePath("music"));
    setHeldModifiersSource([this] { return modifiers; });
    log.emplace();
    container = std::make_unique<ProviderContainer>(std::vector<Override>{overrideWithValue(
        tracksTablePlayTracksProvider,
        PlayTracks([this](const QList<Track>& tracks) { played.append(tracks); }))});
    key = TracksTableKey::create();
    stateSub = container->listen(tracksTableProvider(key), [](const auto&, const auto&) {});
  }

  void TearDown() override {
    rowsSub.close();
    stateSub.close();
    container.reset();
    drainEvents();
    setHeldModifiersSource({});
    log.reset();
    CatalogueTest::TearDown();
  }

  std::shared_ptr<Db> db() { return container->read(dbProvider); }

  // Inserts rows (with audio files) into the catalogue file; returns their ids in order.
  QList<qint64> insert(const QList<Spec>& specs) {
    std::vector<TracksCompanion> rows;
    for (const Spec& s : specs) {
      const QString path = dir.filePath("music/" + s.artist + " - " + s.title + ".flac");
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      TracksCompanion c;
      c.album = s.album;
      c.artist = s.artist;
      c.title = s.title;
      c.format = QStringLiteral("flac");
      c.lastModified = QDateTime::fromSecsSinceEpoch(1700000000);
      c.location = MediaLocation::external;
      c.path = path;
      if (s.year) c.year = *s.year;
      if (s.duration) c.duration = *s.duration;
      rows.push_back(c);
    }
    // One transaction: a commit per row makes a catalogue of thousands take many seconds.
    return await(db()->run([rows](Connection& c) {
      return c.transaction([&] {
        QList<qint64> ids;
        for (const auto& r : rows) ids << db::Tracks::insert(c, r);
        return ids;
      });
    }));
  }

  // "Artist 000", "Artist 001", ...: catalogue order is sort order.
  QList<qint64> insertNumbered(int n) {
    QList<Spec> specs;
    for (int i = 0; i < n; ++i)
      specs.append({QStringLiteral("Artist %1").arg(numbered++, 3, 10, QChar('0')), "T"});
    return insert(specs);
  }
  int numbered = 0;

  void reload() {
    container->invalidate(tracksProvider);
    await(container->readFuture(tracksProvider));
  }

  TracksTable& table() { return container->notifier(tracksTableProvider(key)); }
  TracksTableState state() { return container->read(tracksTableProvider(key)); }

  // Watches the rows of the table's current search, as the view does, until they are current.
  TrackRows rows() {
    const TracksFilter filter = state().filter;
    rowsSub = container->listen(filteredTracksProvider(filter), [](const auto&, const auto&) {});
    waitUntil([&] { return container->read(filteredTracksProvider(filter)).hasData(); });
    drainEvents();
    waitUntil([&] { return container->read(filteredTracksProvider(filter)).hasData(); });
    return *container->read(filteredTracksProvider(filter)).value();
  }
  QList<qint64> rowIds() {
    QList<qint64> ids;
    const TrackRows r = rows();
    for (int i = 0; i < r.size(); ++i) ids << r.at(i).id;
    return ids;
  }
  // The selection as row positions of the current rows.
  QList<int> selectedRows() {
    QList<int> out;
    const TrackRows r = rows();
    for (int i = 0; i < r.size(); ++i) {
      if (state().isSelected(r.at(i).id)) out << i;
    }
    return out;
  }
  std::optional<int> anchorRow() {
    const auto id = state().lastSelectedId;
    if (!id) return std::nullopt;
    return rows().rowOf(*id);
  }
  void click(int row, Qt::KeyboardModifiers m = Qt::NoModifier) {
    modifiers = m;
    table().onClickTrack(row);
    modifiers = Qt::NoModifier;
  }

  std::unique_ptr<ProviderContainer> container;
  TracksTableKey key;
  Subscription stateSub;
  Subscription rowsSub;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QList<QList<Track>> played;
  std::optional<test::LogCapture> log;
};

// A test that owns one table model, which finds the container as the root QML reads.
class TracksTableModelFixture : public TracksTableFixture {
 protected:
  void SetUp() override {
    TracksTableFixture::SetUp();
    ProviderContainer::setRoot(container.get());
  }
  void TearDown() override {
    model.reset();
    drainEvents();
    ProviderContainer::setRoot(nullptr);
    TracksTableFixture::TearDown();
  }
  // The ids of the rows the model shows, in order.
  QList<qint64> modelRowIds() {
    QList<qint64> ids;
    for (int r = 0; r < model->rowCount(); ++r)
      ids << model->data(model->index(r), TracksTableModel::TrackIdRole).toLongLong();
    return ids;
  }
  std::unique_ptr<TracksTableModel> model;
};

}  // namespace sorvella::test
