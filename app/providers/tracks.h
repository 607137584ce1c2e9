// The catalogue in memory: the whole `tracks` table grouped into albums, and the commands
// that change catalogue tracks from inside the library model.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "db/db_provider.h"
#include "platform/async/completer.h"
#include "platform/reactive/reactive.h"
#include "src/bridge/api/tagging_records.h"
#include "state/tag_field.h"
#include "state/tracks_state.h"

namespace sorvella {

// An audio file that deleteTracks could not delete.
class TrackFileDeleteError : public std::runtime_error {
 public:
  TrackFileDeleteError(QString path, const QString& reason)
      : std::runtime_error(("Cannot delete " + path + ": " + reason).toStdString()),
        path_(std::move(path)) {}
  const QString& path() const { return path_; }

 private:
  QString path_;
};

class Tracks : public platform::AsyncNotifier<TracksState> {
 public:
  // Reads the table with one query on the database worker and groups it on another worker.
  // Loaded again when the grouping flag or the split characters change, or on invalidation.
  QCoro::Task<TracksState> build(platform::Ref& ref) override;

  // Counts a play: the row gets play_count + 1 and last_played = now, and the catalogue is
  // patched (the track, its album's play count and last-played time) without a reload. An id
  // the catalogue does not hold changes nothing.
  QCoro::Task<void> incrementPlayCount(qint64 trackId);

  // Stores 51 x stars (stars clamped to 0..5), or no rating, in the rows of those ids, then
  // puts the rows as stored into the catalogue (a whole load when that cannot be done).
  QCoro::Task<void> setRating(QList<qint64> trackIds, std::optional<int> stars);

  // Writes one edited tag field into the audio files of those ids, each file whole or not at
  // all, then into the rows of the files that were written, then puts those rows as stored
  // into the catalogue, making again the albums they left or joined (a whole load when that
  // cannot be done). A file that was left as it was keeps its row; the outcome names it and
  // says why. A value the files cannot take (a number outside its field's range) fails with
  // TagBridgeArgumentError before anything is written.
  QCoro::Task<WriteOutcome> applyUpdate(TagField field, QSet<qint64> trackIds,
                                        std::optional<QString> value);

  // Deletes the audio files of those tracks (a file already gone counts as deleted), then the
  // rows of the deleted files, then reloads the catalogue. A file that cannot be deleted stops
  // the deleting; the rows of the files deleted before it still go, and the command then fails
  // with TrackFileDeleteError.
  QCoro::Task<void> deleteTracks(QList<qint64> trackIds);

  // The tracks of the load under way, as soon as its rows are read and while they are grouped
  // into albums: work that needs the tracks only (the tracks table's index) may start on them
  // beside the grouping. Nobody may take them for the catalogue: the catalogue that the load
  // becomes, if it becomes the value, holds these very tracks (TrackMap::isSameAs), and until
  // it is the value nothing of it is known. None when no load is under way; fails when the load
  // ends before its rows are read.
  std::optional<platform::SharedFuture<TrackMap>> tracksOfLoad() const;

 private:
  struct Load;
  std::shared_ptr<Load> load_;  // the newest load
  // The catalogue with those rows in place, computed off the UI thread; a whole reload when a
  // load is under way (it may have read the rows before they were written) or the rows cannot
  // be put in place.
  QCoro::Task<void> putInPlace(std::vector<Track> rows);
};

inline const auto tracksProvider =
    platform::AsyncNotifierProvider<Tracks>::keepAlive("tracksProvider");

namespace catalogue {

// The stored rating for a number of stars: none stays none, stars are clamped to 0..5.
std::optional<qint64> storedRating(std::optional<int> stars);

}  // namespace catalogue
}  // namespace sorvella
