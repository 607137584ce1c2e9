/*
 * Turns an album's entries into list rows and changes the rows already shown into the new ones by
 * key. setAlbum() works out what depends on the whole album, such as positions, subtitles and work
 * totals, and stores it in each Row, so data() has only to read the row or format the track it
 * holds. A change of selection alone goes through setSelected(), which marks the existing rows.
 * Both write the same mark, so a rebuild must be given the current selection.
 */
#include "features/album_view/album_view_rows_model.h"

#include "db/track_display.h"
#include "db/track_ratings.h"
#include "platform/models/keyed_list_diff.h"

namespace sorvella {

namespace {

QVariantList idsOf(const std::vector<Track>& tracks) {
  QVariantList ids;
  ids.reserve(qsizetype(tracks.size()));
  for (const Track& t : tracks) ids << t.id;
  return ids;
}

}  // namespace

// Visits the entries once in page order. With the works collapsed, track and disc rows are skipped
// before they are appended, which leaves the work headings alone in the list.
void AlbumViewRowsModel::setAlbum(const Album& album, bool worksCollapsed,
                                  const QSet<qint64>& selected) {
  const std::vector<Track> tracks = album.tracks.toVector();
  const bool multiArtist = album.isMultiArtist();
  const bool multiComposer = album.isMultiComposer();
  const QList<AlbumViewListEntry> entries = AlbumViewListEntry::build(tracks);
  QList<Row> next;
  next.reserve(entries.size());
  qsizetype position = 0;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    Row row;
    row.entry = entries[i];
    if (const auto* track = entries[i].trackEntry()) {
      row.key = {0, track->track.id};
      row.position = position++;
      row.subtitle = trackSubtitle(track->track, multiArtist, multiComposer).value_or(QString());
      row.selected = selected.contains(track->track.id);
      if (worksCollapsed) continue;
    } else {
      // A heading always opens a track row.
      const qint64 opened = entries[i + 1].trackEntry()->track.id;
      if (const auto* work = std::get_if<AlbumViewListWorkEntry>(&entries[i].value)) {
        // A heading and the track it opens share an id, so the first number keeps their keys
        // apart: a work opening track 12 has key (2, 12), the track row itself (0, 12).
        row.key = {2, opened};
        // Gathered by work name from the whole album, not just from the run under this heading, so
        // two separate runs of one work both show the combined duration and ids.
        const std::vector<Track> members = workTracks(tracks, work->work);
        row.workDuration = totalDurationText(members);
        row.workTrackIds = idsOf(members);
      } else {
        row.key = {1, opened};
        if (worksCollapsed) continue;
      }
    }
    next.append(std::move(row));
  }
  platform::applyKeyedList(*this, rows_, std::move(next), [](const Row& r) { return r.key; });
}

void AlbumViewRowsModel::setSelected(const QSet<qint64>& selected) {
  for (qsizetype row = 0; row < rows_.size(); ++row) {
    const auto* entry = rows_[row].entry.trackEntry();
    // Headings and rows whose mark already agrees are skipped. Past this test the mark is known to
    // differ, so flipping it is enough. Selected ids without a row have no effect.
    if (!entry || rows_[row].selected == selected.contains(entry->track.id)) continue;
    rows_[row].selected = !rows_[row].selected;
    emit dataChanged(index(int(row)), index(int(row)), {SelectedRole});
  }
}

int AlbumViewRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant AlbumViewRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const Row& row = rows_[index.row()];
  const AlbumViewListEntry& entry = row.entry;
  if (const auto* disc = std::get_if<AlbumViewListDiskEntry>(&entry.value)) {
    if (role == KindRole) return QStringLiteral("disc");
    if (role == DiscNumberRole) return disc->discNumber;
    return {};
  }
  if (const auto* work = std::get_if<AlbumViewListWorkEntry>(&entry.value)) {
    switch (role) {
      case KindRole:
        return QStringLiteral("work");
      case WorkRole:
        return work->work;
      case ComposerRole:
        return work->composer.value_or(QString());
      case WorkDurationRole:
        return row.workDuration;
      case WorkTrackIdsRole:
        return row.workTrackIds;
    }
    return {};
  }
  // Discs and works have returned above, so the variant holds a track here and trackEntry() is not
  // null.
  const Track& t = entry.trackEntry()->track;
  switch (role) {
    case KindRole:
      return QStringLiteral("track");
    case TrackIdRole:
      return t.id;
    case PositionRole:
      return row.position;
    case TitleRole:
      return trimmedTrackTitle(t);
    case SubtitleRole:
      return row.subtitle;
    case TrackNumberRole:
      return t.trackNumber ? QVariant(*t.trackNumber) : QVariant();
    case DurationRole:
      return TrackDisplay::formatDuration(t);
    case StarsRole:
      return t.rating ? QVariant(*TrackRatings::scaledRating(t)) : QVariant(-1);
    case CommentRole:
      return t.comment.value_or(QString());
    case SelectedRole:
      return row.selected;
  }
  return {};
}

QHash<int, QByteArray> AlbumViewRowsModel::roleNames() const {
  return {{KindRole, "kind"},
          {TrackIdRole, "trackId"},
          {PositionRole, "position"},
          {TitleRole, "title"},
          {SubtitleRole, "subtitle"},
          {TrackNumberRole, "trackNumber"},
          {DurationRole, "duration"},
          {StarsRole, "stars"},
          {CommentRole, "comment"},
          {DiscNumberRole, "discNumber"},
          {WorkRole, "work"},
          {ComposerRole, "composer"},
          {WorkDurationRole, "workDuration"},
          {WorkTrackIdsRole, "workTrackIds"},
          {SelectedRole, "selected"}};
}

}  // namespace sorvella
