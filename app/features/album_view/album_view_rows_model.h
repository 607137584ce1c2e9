// `AlbumViewRowsModel`: the rows of an album page's track list as a list model: track rows, disc
// headings and work headings, with the selection mark of each track row.
#pragma once

#include <QAbstractListModel>
#include <QSet>

#include "features/album_view/album_view_entries.h"

namespace sorvella {

class AlbumViewRowsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    KindRole = Qt::UserRole + 1,  // "track", "disc" or "work"
    TrackIdRole,
    PositionRole,  // the track's position in the album's tracks
    TitleRole,
    SubtitleRole,     // empty for none
    TrackNumberRole,  // none without a number
    DurationRole,
    StarsRole,  // -1 for an unrated track
    CommentRole,
    DiscNumberRole,
    WorkRole,
    ComposerRole,
    WorkDurationRole,
    WorkTrackIdsRole,
    SelectedRole,
  };

  explicit AlbumViewRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // The rows of `album` (only its work rows when `worksCollapsed`).
  void setAlbum(const Album& album, bool worksCollapsed, const QSet<qint64>& selected);
  // Marks the track rows of `selected`, changing only the rows whose mark moves.
  void setSelected(const QSet<qint64>& selected);
  const QList<AlbumViewListEntry>& entries() const { return entries_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  QList<AlbumViewListEntry> entries_;
  QHash<qint64, qsizetype> positions_;  // track id to its position in the album
  std::vector<Track> tracks_;
  QSet<qint64> selected_;
  bool multiArtist_ = false;
  bool multiComposer_ = false;
};

}  // namespace sorvella
