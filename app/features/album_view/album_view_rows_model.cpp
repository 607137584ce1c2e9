#include "features/album_view/album_view_rows_model.h"

#include "db/track_display.h"
#include "db/track_ratings.h"

namespace sorvella {

void AlbumViewRowsModel::setAlbum(const Album& album, bool worksCollapsed,
                                  const QSet<qint64>& selected) {
  beginResetModel();
  tracks_ = album.tracks.toVector();
  multiArtist_ = album.isMultiArtist();
  multiComposer_ = album.isMultiComposer();
  positions_.clear();
  for (size_t i = 0; i < tracks_.size(); ++i) positions_.insert(tracks_[i].id, qsizetype(i));
  entries_ = AlbumViewListEntry::build(tracks_);
  if (worksCollapsed) {
    entries_.removeIf([](const AlbumViewListEntry& e) {
      return !std::holds_alternative<AlbumViewListWorkEntry>(e.value);
    });
  }
  selected_ = selected;
  endResetModel();
}

void AlbumViewRowsModel::setSelected(const QSet<qint64>& selected) {
  const QSet<qint64> before = std::exchange(selected_, selected);
  for (qsizetype row = 0; row < entries_.size(); ++row) {
    const auto* entry = entries_[row].trackEntry();
    if (entry && before.contains(entry->track.id) != selected_.contains(entry->track.id))
      emit dataChanged(index(int(row)), index(int(row)), {SelectedRole});
  }
}

int AlbumViewRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(entries_.size());
}

namespace {

QVariantList idsOf(const std::vector<Track>& tracks) {
  QVariantList ids;
  ids.reserve(qsizetype(tracks.size()));
  for (const Track& t : tracks) ids << t.id;
  return ids;
}

}  // namespace

QVariant AlbumViewRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size()) return {};
  const AlbumViewListEntry& entry = entries_[index.row()];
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
        return totalDurationText(workTracks(tracks_, work->work));
      case WorkTrackIdsRole:
        return idsOf(workTracks(tracks_, work->work));
    }
    return {};
  }
  const Track& t = entry.trackEntry()->track;
  switch (role) {
    case KindRole:
      return QStringLiteral("track");
    case TrackIdRole:
      return t.id;
    case PositionRole:
      return positions_.value(t.id);
    case TitleRole:
      return trimmedTrackTitle(t);
    case SubtitleRole:
      return trackSubtitle(t, multiArtist_, multiComposer_).value_or(QString());
    case TrackNumberRole:
      return t.trackNumber ? QVariant(*t.trackNumber) : QVariant();
    case DurationRole:
      return TrackDisplay::formatDuration(t);
    case StarsRole:
      return t.rating ? QVariant(*TrackRatings::scaledRating(t)) : QVariant(-1);
    case CommentRole:
      return t.comment.value_or(QString());
    case SelectedRole:
      return selected_.contains(t.id);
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
