// The state the player bar, its transport controls and the now-playing view show: the current
// track with its cover and album, the playing flag, the loop and shuffle modes; and the
// transport commands they call. A view holds one for as long as it is on screen.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <optional>

#include "db/tables/tracks_table.h"
#include "platform/reactive/reactive.h"
#include "state/album.h"

namespace sorvella {

class PlayerBarState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
  Q_PROPERTY(QString trackId READ trackId NOTIFY trackChanged)
  Q_PROPERTY(QString title READ title NOTIFY trackChanged)
  Q_PROPERTY(QString artist READ artist NOTIFY trackChanged)
  // The current track's cover lookup key ({location, path}); empty without a track.
  Q_PROPERTY(QVariantMap media READ media NOTIFY trackChanged)
  // The album holding the track, once it has been looked up (none while it loads or failed).
  Q_PROPERTY(bool albumLoaded READ albumLoaded NOTIFY albumChanged)
  Q_PROPERTY(QVariant album READ album NOTIFY albumChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY playerChanged)
  // 0 off, 1 one, 2 all.
  Q_PROPERTY(int loopMode READ loopMode NOTIFY playerChanged)
  Q_PROPERTY(bool shuffle READ shuffle NOTIFY playerChanged)
  // The code point of the loop button's icon: repeat, repeat_one or repeat_on.
  Q_PROPERTY(int loopIcon READ loopIcon NOTIFY playerChanged)
  Q_PROPERTY(int shuffleIcon READ shuffleIcon NOTIFY playerChanged)
  // stop while playing, play_arrow otherwise.
  Q_PROPERTY(int playIcon READ playIcon NOTIFY playerChanged)

 public:
  explicit PlayerBarState(QObject* parent = nullptr);
  // Follows `container` (the root container when null).
  explicit PlayerBarState(platform::ProviderContainer* container, QObject* parent = nullptr);
  ~PlayerBarState() override;

  bool hasTrack() const { return track_.has_value(); }
  QString trackId() const { return track_ ? QString::number(track_->id) : QString(); }
  QString title() const { return track_ ? track_->title.text() : QString(); }
  QString artist() const { return track_ ? track_->artist.text() : QString(); }
  QVariantMap media() const;
  bool albumLoaded() const { return album_.has_value(); }
  QVariant album() const { return album_ ? QVariant::fromValue(*album_) : QVariant(); }
  bool playing() const { return playing_; }
  int loopMode() const { return loopMode_; }
  bool shuffle() const { return shuffle_; }
  int loopIcon() const;
  int shuffleIcon() const { return shuffle_ ? 0xE9E1 : 0xE043; }
  int playIcon() const { return playing_ ? 0xE047 : 0xE037; }

  // Reads the player's playing flag: pauses a playing player, else tells it to play.
  Q_INVOKABLE void playPause();
  Q_INVOKABLE void next();
  Q_INVOKABLE void previous();
  Q_INVOKABLE void cycleLoopMode();
  Q_INVOKABLE void toggleShuffle();
  // The properties of the album grid that a tap on the artist opens (empty without an album).
  Q_INVOKABLE QVariantMap artistPage() const;

 signals:
  void trackChanged();
  void albumChanged();
  void playerChanged();

 private:
  void attach(platform::ProviderContainer* container);
  void setTrack(const std::optional<Track>& track);

  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription trackSubscription_;
  platform::Subscription albumSubscription_;
  platform::Subscription stateSubscription_;
  platform::Subscription loopSubscription_;
  platform::Subscription shuffleSubscription_;
  std::optional<Track> track_;
  std::optional<Album> album_;
  bool playing_ = false;
  int loopMode_ = 0;
  bool shuffle_ = false;
};

// PlayerVolumeControl's state: the slider follows the player's volume, except while dragged.
class PlayerVolumeState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double value READ value NOTIFY valueChanged)
  Q_PROPERTY(bool dragging READ dragging NOTIFY valueChanged)

 public:
  explicit PlayerVolumeState(QObject* parent = nullptr);
  explicit PlayerVolumeState(platform::ProviderContainer* container, QObject* parent = nullptr);

  double value() const { return dragging_ ? dragValue_ : volume_; }
  bool dragging() const { return dragging_; }

  Q_INVOKABLE void dragStarted();
  Q_INVOKABLE void dragEnded();
  // A new slider value: shown at once, then given to the player.
  Q_INVOKABLE void change(double value);

 signals:
  void valueChanged();

 private:
  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription volumeSubscription_;
  double volume_ = 0;
  double dragValue_ = 0;
  bool dragging_ = false;
};

// PlayerTrackProgress's state: the elapsed time, the slider's fraction and the duration, and
// the scrubbing that ends in one seek.
class PlayerTrackProgressState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double fraction READ fraction NOTIFY changed)
  Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
  Q_PROPERTY(QString durationText READ durationText NOTIFY changed)

 public:
  explicit PlayerTrackProgressState(QObject* parent = nullptr);
  explicit PlayerTrackProgressState(platform::ProviderContainer* container,
                                    QObject* parent = nullptr);

  double fraction() const { return fraction_; }
  QString positionText() const { return positionText_; }
  QString durationText() const { return durationText_; }

  // Drag start and every change while dragging.
  Q_INVOKABLE void scrub(double value);
  // Drag end (also the end of a tap): one seek, and the slider follows the player again.
  Q_INVOKABLE void release(double value);

 signals:
  void changed();

 private:
  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription positionSubscription_;
  platform::Subscription durationSubscription_;
  platform::Subscription scrubSubscription_;
  double fraction_ = 0;
  QString positionText_;
  QString durationText_;
};

}  // namespace sorvella
