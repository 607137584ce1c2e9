// `AlbumViewRowsModel`: the rows of an album page's track list as a list model: track rows, disc
// headings and work headings, with the selection mark of each track row.
#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QVariantList>
#include <utility>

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

  // The rows of `album` (only its work rows when `worksCollapsed`). The rows shown before are
  // changed into them row by row (a track row known by its track, a heading by the track it
  // opens), so the list keeps its place when a play, a rating or an edit changes the album.
  void setAlbum(const Album& album, bool worksCollapsed, const QSet<qint64>& selected);
  // Marks the track rows of `selected`, changing only the rows whose mark moves.
  void setSelected(const QSet<qint64>& selected);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  // A row with everything it shows, so that rows alike in every shown value are left alone.
  struct Row {
    std::pair<int, qint64> key;  // the entry's kind and the id of its (first) track
    AlbumViewListEntry entry;
    qsizetype position = 0;  // a track's position in the album's tracks
    QString subtitle;
    QString workDuration;
    QVariantList workTrackIds;
    bool selected = false;
    bool operator==(const Row&) const = default;
  };
  QList<Row> rows_;
};

}  // namespace sorvella
