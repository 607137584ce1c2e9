#include "providers/tracks.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "core/paths.h"
#include "core/tagged_properties.h"
#include "db/track_io.h"
#include "platform/diagnostics/startup_timeline.h"
#include "platform/memory/freed_memory.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "providers/catalogue_patch.h"
#include "providers/select_data.h"
#include "src/bridge/api/tag_bridge_codec.h"
#include "src/bridge/api/tagging.h"

namespace sorvella {

using platform::Connection;
using platform::SqlValue;

namespace catalogue {

std::optional<qint64> storedRating(std::optional<int> stars) {
  if (!stars) return std::nullopt;
  return qint64(51.0 * std::clamp(*stars, 0, 5));
}

}  // namespace catalogue

// GCC 12 destroys a temporary with a destructor inside a co_await expression twice, so every
// awaited task whose making takes such a temporary (a lambda holding values, a by-value
// argument) is made first, in a statement of its own.

namespace {

struct CatalogueSettings {
  bool groupByAlbumArtist = true;
  QString splitCharacters;
  bool operator==(const CatalogueSettings&) const = default;
};

struct Deletion {
  QList<qint64> deletedIds;
  std::optional<TrackFileDeleteError> failure;
};

// Deletes the files in order, stopping at the first that cannot be deleted.
Deletion deleteFiles(const std::vector<std::pair<qint64, QString>>& files) {
  Deletion result;
  for (const auto& [id, path] : files) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
      result.deletedIds << id;
      continue;
    }
    if (info.isDir() && !info.isSymLink()) {
      result.failure.emplace(path, QStringLiteral("it is a directory"));
      break;
    }
    QFile file(path);
    if (!file.remove()) {
      if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        result.deletedIds << id;
        continue;
      }
      result.failure.emplace(path, file.errorString());
      break;
    }
    result.deletedIds << id;
  }
  return result;
}

}  // namespace

struct Tracks::Load {
  platform::Completer<TrackMap> tracks;
  bool ended = false;
};

std::optional<platform::SharedFuture<TrackMap>> Tracks::tracksOfLoad() const {
  if (!load_ || load_->ended) return std::nullopt;
  return load_->tracks.future();
}

QCoro::Task<TracksState> Tracks::build(platform::Ref& ref) {
  auto load = std::make_shared<Load>();
  load_ = load;
  // However this build ends, its tracks are no longer to be waited for: those not read by then
  // never come.
  try {
    std::shared_ptr<Db> db = ref.watch(dbProvider);
    auto settingsTask =
        selectData(ref, appStatePersistenceProvider, [](const AppStatePersistenceData& row) {
          return CatalogueSettings{row.groupByAlbumArtist == 1, splitCharacters(row)};
        });
    const CatalogueSettings settings = co_await std::move(settingsTask);
    auto read = db->run(
        [](Connection& c) { return catalogue::catalogueTracks(catalogue::readTrackRows(c)); });
    const TrackMap tracks = co_await std::move(read);
    platform::timeline::mark(QStringLiteral("catalogue rows read"));
    // Read: what needs the tracks only goes ahead beside the grouping.
    load->tracks.complete(tracks);
    auto group = [tracks, settings]() {
      return catalogue::groupIntoAlbums(tracks, settings.groupByAlbumArtist,
                                        settings.splitCharacters);
    };
    QFuture<TracksState> grouped = QtConcurrent::run(std::move(group));
    TracksState state = co_await grouped;
    platform::timeline::mark(QStringLiteral("catalogue grouped"));
    load->ended = true;
    // What grouping freed goes back to the system once the catalogue is handed over, not
    // before.
    platform::releaseFreedMemory();
    co_return state;
  } catch (...) {
    load->ended = true;
    load->tracks.fail(std::current_exception());
    throw;
  }
}

QCoro::Task<void> Tracks::incrementPlayCount(qint64 trackId) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  const TracksState before = co_await future();
  const Track* track = before.tracksById.find(trackId);
  if (!track) co_return;
  const Track old = *track;
  const AppStatePersistenceData settings = co_await ref().readFuture(appStatePersistenceProvider);
  const bool groupByAlbumArtist = settings.groupByAlbumArtist == 1;

  // Only the two counted columns are written: a tag edit or scan that reached the row after
  // the catalogue was loaded stays.
  const QDateTime playedAt = QDateTime::currentDateTime();
  const qint64 playedAtSeconds = db::StoredForm<QDateTime>::seconds(playedAt);
  auto write = db->run([trackId, playedAtSeconds](Connection& c) {
    db::Tracks::incrementPlayCount(c, trackId, playedAtSeconds);
  });
  co_await std::move(write);

  // Patch the catalogue as it is now, so patches of plays counted meanwhile are kept. A
  // reload that finished or started meanwhile read the rows itself and is left alone.
  const auto& now = state();
  if (!now.hasData() || !now.value()->tracksById.block() ||
      now.value()->tracksById.block() != before.tracksById.block()) {
    co_return;
  }
  TracksState next = *now.value();
  const Track* current = next.tracksById.find(trackId);
  if (!current) co_return;
  Track counted = *current;
  counted.playCount = current->playCount + 1;
  counted.lastPlayed = playedAt;
  const AlbumKey key = TrackIO::toAlbumKey(old, groupByAlbumArtist);
  if (const Album* album = next.albums.find(key)) {
    Album patched = *album;
    patched.playCount = album->playCount + 1;
    patched.lastPlayed = QDateTime::currentDateTime();
    next.albums = next.albums.withReplaced(patched);
  }
  next.tracksById = next.tracksById.withReplaced(counted);
  setData(std::move(next));
}

QCoro::Task<void> Tracks::setRating(QList<qint64> trackIds, std::optional<int> stars) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  const std::optional<qint64> rating = catalogue::storedRating(stars);
  // Only the rating is written, so nothing else of a row that changed since the load reverts;
  // the rows are read back as stored and put in place, as a tag edit's are.
  auto write = db->transaction([trackIds, rating](Connection& c) {
    db::Tracks::setRating(c, trackIds, rating);
    return db::Tracks::selectByIds(c, trackIds);
  });
  std::vector<Track> stored = co_await std::move(write);
  if (stored.empty()) co_return;
  auto placed = putInPlace(std::move(stored));
  co_await std::move(placed);
}

QCoro::Task<WriteOutcome> Tracks::applyUpdate(TagField field, QSet<qint64> trackIds,
                                              std::optional<QString> value) {
  // A value the files would refuse is refused here, before any file is written, so the rows,
  // the files and the catalogue in memory never disagree.
  const std::optional<Field> native = updateFieldForValue(field, value.value_or(QString()));
  if (native) checkField(*native);
  // So is a text that gives no number: the file's tag would be cleared while the row kept
  // its number.
  if (value && tagFieldKind(field) == TagFieldKind::number && !value->trimmed().isEmpty() &&
      !parseTagFieldNumber(*value)) {
    throw std::invalid_argument(
        QStringLiteral("%1: \"%2\" is not a number").arg(labelText(field), *value).toStdString());
  }
  std::shared_ptr<Db> db = ref().read(dbProvider);
  const QList<qint64> ids(trackIds.begin(), trackIds.end());
  auto read = db->run([ids](Connection& c) { return db::Tracks::selectByIds(c, ids); });
  const std::vector<Track> rows = co_await std::move(read);
  QStringList paths;
  paths.reserve(qsizetype(rows.size()));
  for (const Track& row : rows) paths << Paths::resolvedPath(row.location, row.path);
  // The files first: a row takes the new value only once its file holds it, so a file left as
  // it was (read-only, a full disk, a kill in the middle) keeps a row that agrees with it.
  WriteOutcome outcome;
  if (native) {
    auto written = writeTags(paths, *native);
    outcome = co_await std::move(written);
  }
  std::vector<std::pair<qint64, TracksCompanion>> changes;
  changes.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Track& row = rows[i];
    if (!outcome && outcome.failed(paths[qsizetype(i)])) continue;
    std::optional<TracksCompanion> companion = trackCompanionForValue(field, row.path, value);
    if (companion) changes.emplace_back(row.id, std::move(*companion));
  }
  // Every row in one transaction: one commit instead of one per file.
  // The rows are read back as stored, for the catalogue in memory.
  auto update = db->transaction([changes = std::move(changes)](Connection& c) {
    QList<qint64> changed;
    changed.reserve(qsizetype(changes.size()));
    for (const auto& [id, companion] : changes) {
      db::Tracks::update(c, companion, QStringLiteral("\"id\" = ?"), {id});
      changed << id;
    }
    return changed.isEmpty() ? std::vector<Track>() : db::Tracks::selectByIds(c, changed);
  });
  std::vector<Track> stored = co_await std::move(update);
  if (stored.empty()) {
    // Nothing changed where every file refused the edit; anything else may have.
    if (!native || outcome) ref().invalidateSelf();
    co_return outcome;
  }
  auto placed = putInPlace(std::move(stored));
  co_await std::move(placed);
  co_return outcome;
}

QCoro::Task<void> Tracks::putInPlace(std::vector<Track> rows) {
  const AppStatePersistenceData settings = co_await ref().readFuture(appStatePersistenceProvider);
  const CatalogueSettings wanted{settings.groupByAlbumArtist == 1, splitCharacters(settings)};
  // Another command may replace the value while the patch is made: then it is made again on
  // the new value, a few times at most.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto& now = state();
    if (!now.hasData()) break;
    const TracksState base = *now.value();
    auto patch = [base, rows, wanted] {
      return catalogue::withChangedRows(base, rows, wanted.groupByAlbumArtist,
                                        wanted.splitCharacters);
    };
    QFuture<std::optional<TracksState>> patching = QtConcurrent::run(std::move(patch));
    std::optional<TracksState> patched = co_await patching;
    if (!patched) break;
    const auto& landed = state();
    if (landed.hasData() && landed.value()->tracksById.isSameAs(base.tracksById) &&
        landed.value()->albums.isSameAs(base.albums)) {
      setData(std::move(*patched));
      co_return;
    }
  }
  ref().invalidateSelf();
}

QCoro::Task<void> Tracks::deleteTracks(QList<qint64> trackIds) {
  std::shared_ptr<Db> db = ref().read(dbProvider);
  auto read = db->run([trackIds](Connection& c) { return db::Tracks::selectByIds(c, trackIds); });
  const std::vector<Track> rows = co_await std::move(read);
  std::vector<std::pair<qint64, QString>> files;
  files.reserve(rows.size());
  for (const Track& row : rows)
    files.emplace_back(row.id, Paths::resolvedPath(row.location, row.path));

  auto remove = [files] { return deleteFiles(files); };
  QFuture<Deletion> removed = QtConcurrent::run(std::move(remove));
  const Deletion deletion = co_await removed;
  if (!deletion.deletedIds.isEmpty()) {
    const QList<qint64> deleted = deletion.deletedIds;
    auto deleteRows =
        db->transaction([deleted](Connection& c) { db::Tracks::deleteByIds(c, deleted); });
    co_await std::move(deleteRows);
  }
  // A failure before any file was deleted changed nothing, so there is nothing to reload.
  if (!deletion.failure || !deletion.deletedIds.isEmpty()) ref().invalidateSelf();
  if (deletion.failure) throw *deletion.failure;
}

}  // namespace sorvella
