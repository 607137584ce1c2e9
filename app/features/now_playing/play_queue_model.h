// PlayQueue's rows: one per entry of the play queue whose track is in the catalogue, in queue
// order. Every row is addressed by its entry id (unique even when a track stands twice), and
// the commands take entry ids, so a row never stands for another entry, also when entries of
// deleted tracks have no row.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QUrl>
#include <QVariantMap>
#include <optional>

#include "platform/reactive/reactive.h"

namespace sorvella {

class PlayQueueModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    EntryIdRole = Qt::UserRole + 1,
    TrackIdRole,
    TitleRole,
    ArtistRole,
    MediaRole,
    CurrentRole
  };

  explicit PlayQueueModel(QObject* parent = nullptr);
  explicit PlayQueueModel(platform::ProviderContainer* container, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(rows_.size()); }

  Q_INVOKABLE QString entryIdAt(int row) const;
  // A tap: that entry plays from its start.
  Q_INVOKABLE void play(const QString& entryId);
  // A completed swipe.
  Q_INVOKABLE void remove(const QString& entryId);
  // A drop of row `fromRow` onto `gap`, the gaps counted in the rows as they stood before the
  // drag (0 before the first row, count after the last).
  Q_INVOKABLE void drop(int fromRow, int gap);
  Q_INVOKABLE void clear();

 signals:
  void countChanged();

 private:
  struct Row {
    QString entryId;
    qint64 trackId = 0;
    QString title;
    QString artist;
    QVariantMap media;  // the cover's lookup key: {location, path}
    bool operator==(const Row&) const = default;
  };
  void rebuild();

  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription subscription_;
  QList<Row> rows_;
  std::optional<qint64> currentTrackId_;
};

}  // namespace sorvella
