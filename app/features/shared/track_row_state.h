// `TrackRowState`: what the small track controls (track tiles, the hover play button) read of
// the catalogue and the play queue, and the two commands they give.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "platform/reactive/reactive.h"

namespace sorvella {

class TrackRowState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The current track's id (none without one) and whether the player plays.
  Q_PROPERTY(QVariant currentTrackId READ currentTrackId NOTIFY playbackChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)
  // Counts catalogue loads, so bindings on `track` read it again.
  Q_PROPERTY(int catalogueRevision READ catalogueRevision NOTIFY catalogueChanged)

 public:
  explicit TrackRowState(QObject* parent = nullptr);
  // Follows `container` (the root container when null).
  explicit TrackRowState(platform::ProviderContainer* container, QObject* parent = nullptr);
  ~TrackRowState() override;

  QVariant currentTrackId() const {
    return currentTrackId_ ? QVariant(*currentTrackId_) : QVariant();
  }
  bool playing() const { return playing_; }
  int catalogueRevision() const { return catalogueRevision_; }

  // Whether the player plays the track of that id now.
  Q_INVOKABLE bool isLive(qint64 trackId) const;
  // A catalogue track: id, title, artist, trackNumber (none without one), duration (as shown),
  // stars (none for an unrated track), location, path. Empty when the catalogue lacks it.
  Q_INVOKABLE QVariantMap track(qint64 trackId) const;
  // The queue becomes the tracks of `trackIds` (those the catalogue holds) from `index`.
  Q_INVOKABLE void play(const QVariantList& trackIds, int index);
  Q_INVOKABLE void pause();

 signals:
  void playbackChanged();
  void catalogueChanged();

 private:
  platform::ProviderContainer* container_ = nullptr;
  std::optional<qint64> currentTrackId_;
  bool playing_ = false;
  int catalogueRevision_ = 0;
  platform::Subscription playbackSub_;
  platform::Subscription catalogueSub_;
};

}  // namespace sorvella
