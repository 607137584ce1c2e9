/*
 * Turns the play queue into list rows for QML. A change of the app state leads to rebuild(), which
 * joins the playlist's entries with the catalogue tracks, hands the new rows to a keyed diff and
 * then announces what the diff cannot see: a new current track and a new count. The commands
 * change no rows themselves; they go to the app state notifier, and the rows follow when its state
 * changes.
 */
#include "features/now_playing/play_queue_model.h"

#include <QHash>
#include <utility>

#include "platform/channels/crash_reports.h"
#include "platform/models/keyed_list_diff.h"
#include "platform/reactive/qml_container.h"
#include "providers/playback/app_state_notifier.h"

namespace sorvella {

PlayQueueModel::PlayQueueModel(QObject* parent) : PlayQueueModel(nullptr, parent) {}

PlayQueueModel::PlayQueueModel(platform::ProviderContainer* container, QObject* parent)
    : QAbstractListModel(parent), container_(platform::containerForQml(container)) {
  if (!container_) return;
  subscription_ = container_->listen(
      appStateProvider, [this](const auto&, const sorvella::AppState&) { rebuild(); }, false);
  // Fills the rows before the constructor returns, without waiting for a first change of the
  // state.
  rebuild();
}

void PlayQueueModel::rebuild() {
  const sorvella::AppState& state = container_->notifier(appStateProvider).state();
  QHash<qint64, const Track*> tracks;
  tracks.reserve(qsizetype(state.queue.size()));
  // The map points into `state.queue`, so it is good only while that state stands; the rows below
  // copy what they need.
  for (const Track& t : state.queue) tracks.insert(t.id, &t);

  QList<Row> rows;
  if (state.playlist) {
    rows.reserve(state.playlist->size());
    for (const auto& entry : *state.playlist) {
      const auto id = parseTrackId(entry.tag);
      // Entries whose tag holds no track id, or whose track is not in the map (value() then gives
      // null), get no row, so row numbers can differ from positions in the playlist.
      if (!id) continue;
      const Track* track = tracks.value(*id);
      if (!track) continue;
      Row row{entry.id, *id, track->title, track->artist,
              QVariantMap{{QStringLiteral("location"), int(track->location)},
                          {QStringLiteral("path"), track->path.text()}}};
      rows << row;
    }
  }
  const std::optional<qint64> current =
      state.currentTrack ? std::optional<qint64>(state.currentTrack->id) : std::nullopt;

  // Set before the diff runs, because a view may call data() for CurrentRole as soon as rows are
  // inserted or moved.
  const std::optional<qint64> wasCurrent = std::exchange(currentTrackId_, current);
  const qsizetype countBefore = rows_.size();
  // Entries are told apart by their ids: an edit of the queue moves only the rows it touches,
  // so the list keeps its place.
  platform::applyKeyedList(*this, rows_, std::move(rows), [](const Row& r) { return r.entryId; });
  // Row has no field for the current mark, so the diff finds no difference when only that changes.
  // Going from track 7 to track 9 signals the rows of both, including repeated entries; an empty
  // optional matches no row.
  if (wasCurrent != current) {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
      if (rows_[i].trackId == wasCurrent || rows_[i].trackId == current)
        emit dataChanged(index(int(i)), index(int(i)), {CurrentRole});
    }
  }
  // A move, or one entry exchanged for another, leaves the count as it was and emits nothing here.
  if (rows_.size() != countBefore) emit countChanged();
}

int PlayQueueModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PlayQueueModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
  const Row& row = rows_[index.row()];
  switch (role) {
    case EntryIdRole:
      return row.entryId;
    case TrackIdRole:
      // Sent as text: a JavaScript number holds whole numbers exactly only up to 2^53.
      return QString::number(row.trackId);
    case Qt::DisplayRole:
    case TitleRole:
      return row.title;
    case ArtistRole:
      return row.artist;
    case MediaRole:
      return row.media;
    case CurrentRole:
      // Compared by track, not by entry, so a track that stands twice is marked in both rows; with
      // no current track the answer is false for all.
      return currentTrackId_ == row.trackId;
    default:
      return {};
  }
}

QHash<int, QByteArray> PlayQueueModel::roleNames() const {
  return {{EntryIdRole, "entryId"}, {TrackIdRole, "trackId"}, {TitleRole, "title"},
          {ArtistRole, "artist"},   {MediaRole, "media"},     {CurrentRole, "current"}};
}

QString PlayQueueModel::entryIdAt(int row) const {
  return row >= 0 && row < rows_.size() ? rows_[row].entryId : QString();
}

void PlayQueueModel::play(const QString& entryId) {
  if (container_)
    platform::runDetached(container_->notifier(appStateProvider).playEntryInQueue(entryId),
                          "Playing a queue entry");
}

void PlayQueueModel::remove(const QString& entryId) {
  if (container_)
    platform::runDetached(container_->notifier(appStateProvider).removeEntryFromQueue(entryId),
                          "Removing a queue entry");
}

// A gap may equal the row count, a row may not. With rows A, B, C, drop(0, 2) moves A in front of
// C, giving B, A, C, while drop(0, 3) names no following entry.
void PlayQueueModel::drop(int fromRow, int gap) {
  if (!container_ || fromRow < 0 || fromRow >= rows_.size() || gap < 0 || gap > rows_.size())
    return;
  // The entry goes in front of the entry of the row at the gap, or after the last entry.
  const QString before = gap < rows_.size() ? rows_[gap].entryId : QString();
  platform::runDetached(
      container_->notifier(appStateProvider).moveEntryInQueue(rows_[fromRow].entryId, before),
      "Moving a queue entry");
}

void PlayQueueModel::clear() {
  if (container_)
    platform::runDetached(container_->notifier(appStateProvider).clearQueue(),
                          "Clearing the queue");
}

}  // namespace sorvella
