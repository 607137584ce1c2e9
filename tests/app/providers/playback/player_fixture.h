// The play queue on a real catalogue file and play-state row, with the player on an engine
// that plays nothing: every file it is handed opens in a later turn (or fails, for the paths
// the test names missing), and the test makes entries end.
#pragma once

#include <QMetaObject>
#include <QSet>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "db/db.h"
#include "db/db_provider.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/playback/play_reporter.h"
#include "providers/playback/play_state_persistence.h"
#include "providers/playback/player.h"
#include "platform/channels/directories.h"
#include "providers/lookups.h"
#include "providers/tracks.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"
#include "tests/platform/audio/fake_audio_engine.h"

namespace sorvella::test {

// The base class sees the open first. The outcome is posted, not emitted inside open(), so a test
// can look at the state between the two, and it must drain events before it expects an entry to
// have started or failed.
class OpeningEngine : public FakeAudioEngine {
 public:
  // Looked up when the posted turn runs, not in open(), so a path added right after an open still
  // makes that open fail.
  QSet<QUrl> missing;
  // Reported for each item that opens. 180000 ms agrees with the 180.0 s that addTracks() stores.
  qint64 durationMs = 180000;

  void open(quint64 item, const QUrl& uri, qint64 startMs, bool paused) override {
    FakeAudioEngine::open(item, uri, startMs, paused);
    // The engine is the context object, so Qt drops the call if the engine is destroyed first. The
    // URI is captured by value because the reference parameter is gone by the time the lambda
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this, item, uri] {
          // An item replaced before its turn came reports neither a start nor a failure, so a
          // quick skip yields signals for the newest item only.
          if (current != item) return;
          if (missing.contains(uri))
            emit itemFailed(item, QStringLiteral("Cannot open ") + uri.toLocalFile());
          else
            emit itemStarted(item, durationMs);
        },
        Qt::QueuedConnection);
  }
};

// Records what the play queue reports to play counting.
class RecordingReporting : public PlayReporting {
 public:
  // These lists keep the order of the calls and hold repeated values, so tests can compare them
  // whole.
  QList<qint64> nowPlaying;
  QList<qint64> positions;
  QList<qint64> repeats;
  // Nothing is awaited here, so the task completes without suspending and adds no delay of its own
  // to the caller.
  QCoro::Task<void> updateNowPlaying(player::AppState&, qint64 trackId) override {
    nowPlaying << trackId;
    co_return;
  }
  QCoro::Task<void> updatePlayPosition(player::AppState&, qint64 seconds) override {
    positions << seconds;
    co_return;
  }
  void currentEntryRepeated(player::AppState&, qint64 trackId) override { repeats << trackId; }
};

// An empty optional stands for SQL NULL. That differs from an empty queue text, which is what a
// cleared queue leaves behind.
struct Row {
  std::optional<qint64> currentTrackId;
  std::optional<qint64> position;
  std::optional<QString> queue;
  bool operator==(const Row&) const = default;
};

// Prints rows in failed expectations, for example {current 2, position 62, queue "1,2,3"}. The
// quotes tell an empty queue from NULL.
inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  auto num = [](const std::optional<qint64>& v) { return v ? std::to_string(*v) : std::string("NULL"); };
  return os << "{current " << num(r.currentTrackId) << ", position " << num(r.position) << ", queue "
            << (r.queue ? '"' + r.queue->toStdString() + '"' : std::string("NULL")) << "}";
}

class PlayerTest : public ::testing::Test {
 protected:
  // Only the database is filled here. The container waits for start(), so a derived test can still
  // store a row or replace artLookup or playerFactory.
  explicit PlayerTest(int trackCount = 6) {
    db = std::make_shared<Db>(dir.filePath("db.sqlite"));
    addTracks(trackCount);
  }
  ~PlayerTest() override {
    // The container goes first and leftover events run while the database and its folder still
    // exist. After this line app, player and engine no longer point to anything usable.
    container.reset();
    drainEvents();
  }

  // Makes the container; tests that need a stored row or other overrides write them first.
  void start(std::vector<platform::Override> extra = {}) {
    std::vector<platform::Override> overrides{
        platform::overrideWithValue(dbProvider, db),
        overridePlayer([this]() -> std::shared_ptr<platform::AudioPlayer> {
          // Read when the player is built, so playerFactory has to be set before start(). With it
          // set, engine stays null and tests must not touch it.
          if (playerFactory) return playerFactory();
          auto e = std::make_unique<OpeningEngine>();
          // The address is taken before the move, since the AudioPlayer owns the engine from then
          // on.
          engine = e.get();
          return std::make_shared<platform::AudioPlayer>(std::move(e), 7u);
        }),
        platform::overrideWithValue(playReportingProvider, std::static_pointer_cast<PlayReporting>(reporting)),
        platform::overrideWithValue(trackArtLookupProvider, artLookup),
    };
    for (auto& o : extra) overrides.push_back(std::move(o));
    container = std::make_unique<platform::ProviderContainer>(std::move(overrides));
    // The catalogue is loaded before the state notifier is asked for, so a test begins with its
    // tracks available.
    await(container->readFuture(tracksProvider));
    app = &container->notifier(appStateProvider);
    player = app->player().get();
  }

  // The fixture creates no file at this path. OpeningEngine does not need one, but a player from
  // playerFactory that really opens files does.
  QString trackPath(qint64 id) const { return dir.filePath(QStringLiteral("music/%1.flac").arg(id)); }

  // No id is set. The tests count on the empty table numbering the rows from 1, so that row i has
  // id i and the path of trackPath(i). A second call would repeat the same paths.
  void addTracks(int n) {
    await(db->run([this, n](platform::Connection& c) {
      for (int i = 1; i <= n; ++i) {
        TracksCompanion t;
        t.title = QStringLiteral("Title %1").arg(i);
        t.album = QStringLiteral("Album");
        t.artist = QStringLiteral("Artist");
        t.format = QStringLiteral("flac");
        t.path = trackPath(i);
        t.location = MediaLocation::external;
        t.lastModified = QDateTime::fromSecsSinceEpoch(1700000000);
        t.trackNumber = i;
        t.duration = 180.0;
        db::Tracks::insert(c, t);
      }
    }));
  }

  // Needs start() first, because it reloads the catalogue through the container. The stored queue
  // text is left alone and may go on naming the deleted ids.
  void deleteTracks(QList<qint64> ids) {
    await(db->run([ids](platform::Connection& c) {
      for (qint64 id : ids) db::Tracks::deleteWhere(c, QStringLiteral("\"id\" = ?"), {platform::SqlValue(id)});
    }));
    // Comes after the delete has finished, or the reload could still read the old rows. Awaiting
    // it means the ids are gone from the catalogue on return.
    container->invalidate(tracksProvider);
    await(container->readFuture(tracksProvider));
  }

  // Inserts on each call, so two calls leave two rows. It bypasses the provider and therefore
  // belongs before the provider first reads the row.
  void storeRow(std::optional<QString> queue, std::optional<qint64> current, std::optional<qint64> position) {
    await(db->run([=](platform::Connection& c) {
      PlayStatePersistenceCompanion row;
      row.queueTrackIds = platform::ColumnValue<QString>::of(queue);
      row.currentTrackId = platform::ColumnValue<qint64>::of(current);
      row.currentTrackPosition = platform::ColumnValue<qint64>::of(position);
      db::PlayStatePersistence::insert(c, row);
    }));
  }

  std::optional<Row> readRow() {
    auto r = await(db->run([](platform::Connection& c) { return db::PlayStatePersistence::readRow(c); }));
    // No row at all gives nullopt, while a row of NULLs gives an engaged Row{}, and the two
    // compare unequal.
    if (!r) return std::nullopt;
    return Row{r->currentTrackId, r->currentTrackPosition, r->queueTrackIds};
  }
  // The row once every write started so far has reached the database.
  std::optional<Row> settledRow() {
    drainEvents(10);
    await(container->readFuture(playStatePersistenceProvider));
    drainEvents(10);
    return readRow();
  }
  // The row, waiting until it is `expected` (the row as it then stands when it never is).
  std::optional<Row> rowBecomes(const Row& expected) {
    std::optional<Row> r;
    // Bounded, so a row that does not arrive ends in a failed comparison showing the last row
    // read, not in a hang.
    for (int i = 0; i < 100; ++i) {
      r = settledRow();
      if (r == expected) break;
    }
    return r;
  }

  std::vector<Track> tracks(std::initializer_list<qint64> ids) {
    const auto catalogue = await(container->readFuture(tracksProvider));
    std::vector<Track> out;
    // The ids must be in the catalogue, as the value found is dereferenced. Order and repeats are
    // kept.
    for (qint64 id : ids) out.push_back(*catalogue.tracksById.value(id));
    return out;
  }
  std::vector<Track> allTracks(int n) {
    std::vector<Track> out;
    const auto catalogue = await(container->readFuture(tracksProvider));
    for (int i = 1; i <= n; ++i) out.push_back(*catalogue.tracksById.value(i));
    return out;
  }

  // Tracks 1, 2 and 3 playing from the first.
  void play() {
    // Needs a fixture with at least three tracks. The drain afterwards lets the engine's posted
    // start arrive.
    await(app->setTracks(tracks({1, 2, 3})));
    drainEvents(5);
  }

  const sorvella::AppState& state() { return app->state(); }
  QList<qint64> queueIds() {
    QList<qint64> ids;
    for (const Track& t : state().queue) ids << t.id;
    return ids;
  }
  std::optional<qint64> currentId() {
    return state().currentTrack ? std::optional<qint64>(state().currentTrack->id) : std::nullopt;
  }
  // The current track once the player's current entry has been mirrored into the state.
  std::optional<qint64> settledCurrentId() {
    drainEvents(10);
    return currentId();
  }
  // Read from the tag of the player's own entry, not from the app state, so it can differ from
  // currentId() until the change is mirrored.
  std::optional<qint64> playerTrackId() {
    const auto e = player->currentEntry();
    return e ? parseTrackId(e->tag) : std::nullopt;
  }
  // These are the ids of the entries, not of the tracks, which are carried in the tag. Without a
  // sequence the list is empty.
  QStringList entryIds() {
    QStringList ids;
    for (const auto& e : player->sequence().value_or(QList<platform::AudioEntry>())) ids << e.id;
    return ids;
  }

  // Declared first and so destroyed last, after the database member that has its file in here.
  TempDir dir;
  std::shared_ptr<Db> db;
  std::shared_ptr<RecordingReporting> reporting = std::make_shared<RecordingReporting>();
  TrackArtLookup artLookup = [](const LocatedMedia&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
  std::unique_ptr<platform::ProviderContainer> container;
  player::AppState* app = nullptr;
  platform::AudioPlayer* player = nullptr;
  OpeningEngine* engine = nullptr;
  // Another player than the one on OpeningEngine (the real libmpv).
  Player::Factory playerFactory;
};

}  // namespace sorvella::test
