/*
 * Keeps the published player state and carries traffic between it and D-Bus in both directions.
 * Outward, setState() compares the new state with the stored one and sends the differences in one
 * PropertiesChanged signal. Inward, the request methods drop calls that the stored state or the
 * argument rules out and emit a signal for the rest; none of them changes the state itself.
 * Property changes are announced only between a successful start() and stop(), but the state is
 * stored at any time, so it can be set before starting.
 */
#include "platform/mpris/mpris_service.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <algorithm>
#include <cmath>

#include "platform/mpris/mpris_adaptors.h"

namespace sorvella::platform {

namespace {
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Stands for "no current entry" in mpris:trackid, both when there is no metadata and when the
// track id is empty.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// The constructor makes the adaptor a direct child of the service, so a lookup by type finds it
// and no pointer has to be stored.
detail::MprisPlayerAdaptor* playerAdaptor(QObject* service) {
  return service->findChild<detail::MprisPlayerAdaptor*>(QString(), Qt::FindDirectChildrenOnly);
}
}  // namespace

QString toString(MprisPlaybackStatus status) {
  switch (status) {
    case MprisPlaybackStatus::Playing:
      return QStringLiteral("Playing");
    case MprisPlaybackStatus::Paused:
      return QStringLiteral("Paused");
    case MprisPlaybackStatus::Stopped:
      break;
  }
  return QStringLiteral("Stopped");
}

QString toString(MprisLoopStatus status) {
  switch (status) {
    case MprisLoopStatus::Track:
      return QStringLiteral("Track");
    case MprisLoopStatus::Playlist:
      return QStringLiteral("Playlist");
    case MprisLoopStatus::None:
      break;
  }
  return QStringLiteral("None");
}

MprisService::MprisService(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  // The adaptors belong to this object through the QObject parent, so nothing deletes them by
  // hand. They must exist before start() exports the object.
  new detail::MprisRootAdaptor(this);
  new detail::MprisPlayerAdaptor(this);
}

// Withdraws the object while the adaptors still exist; the QObject base destructor deletes them
// only afterwards.
MprisService::~MprisService() {
  stop();
}

// Can be called again while running: the earlier registration is given up first. connection_ and
// running_ are set only after both steps have worked.
bool MprisService::start(const QDBusConnection& connection) {
  stop();
  error_.clear();
  if (!connection.isConnected()) {
    error_ = QStringLiteral("Not connected to D-Bus: %1").arg(connection.lastError().message());
    return false;
  }
  QDBusConnection bus = connection;
  // The object is exported before the name is taken, so a client that sees the name appear finds
  // the object already there.
  if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
    error_ = QStringLiteral("Could not export %1: %2").arg(kObjectPath, bus.lastError().message());
    return false;
  }
  if (!bus.registerService(options_.serviceName)) {
    error_ = QStringLiteral("Could not take the name %1: %2")
                 .arg(options_.serviceName, bus.lastError().message());
    // Undoes the export, so that a failed start leaves no object behind without its name.
    bus.unregisterObject(kObjectPath);
    return false;
  }
  connection_ = bus;
  running_ = true;
  return true;
}

void MprisService::stop() {
  if (!running_ || !connection_) return;
  connection_->unregisterService(options_.serviceName);
  connection_->unregisterObject(kObjectPath);
  connection_.reset();
  running_ = false;
}

QString MprisService::trackObjectPath(const QString& trackId) {
  if (trackId.isEmpty()) return kNoTrack;
  // Object path elements allow [A-Za-z0-9_] only; everything else is written as _XX (hex of
  // the UTF-8 bytes), and "_" itself as _5F, so different ids never meet in one path.
  QString element;
  // Works on UTF-8 bytes, not characters: "a-1" becomes "a_2D1" and "é" becomes "_C3_A9". The cast
  // to unsigned char keeps bytes above 0x7F from turning negative, and the padding to two digits
  // keeps each escape the same length.
  for (const char c : trackId.toUtf8()) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
      element += QLatin1Char(char(u));
    else
      element += QStringLiteral("_%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
  }
  return QStringLiteral("/org/mpris/MediaPlayer2/Track/") + element;
}

QVariantMap MprisService::metadataMap() const {
  QVariantMap map;
  if (!state_.metadata) {
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack)));
    return map;
  }
  const MprisMetadata& m = *state_.metadata;
  map.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(trackObjectPath(m.trackId))));
  // Tests the optional, not the number: a known length of 0 is still published, an unknown one is
  // left out.
  if (m.lengthUs) map.insert(QStringLiteral("mpris:length"), qlonglong(*m.lengthUs));
  if (!m.title.isEmpty()) map.insert(QStringLiteral("xesam:title"), m.title);
  if (!m.album.isEmpty()) map.insert(QStringLiteral("xesam:album"), m.album);
  if (!m.artists.isEmpty()) map.insert(QStringLiteral("xesam:artist"), m.artists);
  if (!m.genres.isEmpty()) map.insert(QStringLiteral("xesam:genre"), m.genres);
  if (!m.artUrl.isEmpty())
    map.insert(QStringLiteral("mpris:artUrl"), m.artUrl.toString(QUrl::FullyEncoded));
  return map;
}

void MprisService::setState(const MprisState& state) {
  // The new state is stored before anything is compared, because metadataMap() below reads state_
  // and would otherwise announce the old entry.
  const MprisState old = std::exchange(state_, state);
  QVariantMap changed;
  if (old.metadata != state.metadata) changed.insert(QStringLiteral("Metadata"), metadataMap());
  if (old.playbackStatus != state.playbackStatus)
    changed.insert(QStringLiteral("PlaybackStatus"), toString(state.playbackStatus));
  if (old.loopStatus != state.loopStatus)
    changed.insert(QStringLiteral("LoopStatus"), toString(state.loopStatus));
  if (old.shuffle != state.shuffle) changed.insert(QStringLiteral("Shuffle"), state.shuffle);
  if (old.volume != state.volume) changed.insert(QStringLiteral("Volume"), state.volume);
  if (old.canGoNext != state.canGoNext)
    changed.insert(QStringLiteral("CanGoNext"), state.canGoNext);
  if (old.canGoPrevious != state.canGoPrevious)
    changed.insert(QStringLiteral("CanGoPrevious"), state.canGoPrevious);
  if (old.canPlay != state.canPlay) changed.insert(QStringLiteral("CanPlay"), state.canPlay);
  if (old.canPause != state.canPause) changed.insert(QStringLiteral("CanPause"), state.canPause);
  if (old.canSeek != state.canSeek) changed.insert(QStringLiteral("CanSeek"), state.canSeek);
  if (!changed.isEmpty()) emitChanged(kPlayerInterface, changed);
}

void MprisService::emitChanged(const QString& interface, const QVariantMap& changed) {
  if (!running_) return;
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"));
  // The last argument lists properties that changed without a value being sent; it stays empty
  // because the new values are all in the map.
  signal << interface << changed << QStringList();
  connection_->send(signal);
}

void MprisService::notifySeeked(qint64 positionUs) {
  if (auto* adaptor = playerAdaptor(this)) emit adaptor->Seeked(positionUs);
}

void MprisService::requestPlay() {
  if (state_.canPlay) emit playRequested();
}

void MprisService::requestPause() {
  if (state_.canPause) emit pauseRequested();
}

// A toggle may mean either action, so one of the two abilities is enough.
void MprisService::requestPlayPause() {
  if (state_.canPlay || state_.canPause) emit playPauseRequested();
}

void MprisService::requestStop() {
  emit stopRequested();
}

void MprisService::requestNext() {
  if (state_.canGoNext) emit nextRequested();
}

void MprisService::requestPrevious() {
  if (state_.canGoPrevious) emit previousRequested();
}

// Turns an offset into an absolute target, held at 0 from below: at 3 s, an offset of -5 s gives
// 0. With a length of 200 s, +10 s from 195 s gives 205 s and goes to requestNext(), which still
// drops it if canGoNext is false. A target exactly at the end is an ordinary seek.
void MprisService::requestSeekBy(qint64 offsetUs) {
  if (!state_.canSeek) return;
  const qint64 target = std::max<qint64>(0, positionUs() + offsetUs);
  const auto length = state_.metadata ? state_.metadata->lengthUs : std::nullopt;
  // Past the end counts as a skip to the next entry.
  if (length && target > *length) {
    requestNext();
    return;
  }
  emit seekRequested(target);
}

void MprisService::requestSetPosition(const QString& trackPath, qint64 positionUs) {
  if (!state_.canSeek || !state_.metadata) return;
  // A request about an entry that is no longer current is stale.
  if (trackPath != trackObjectPath(state_.metadata->trackId)) return;
  if (positionUs < 0) return;
  // Unlike Seek, a position past the end is ignored, not treated as a skip. With an unknown length
  // there is no upper limit to check.
  if (state_.metadata->lengthUs && positionUs > *state_.metadata->lengthUs) return;
  emit seekRequested(positionUs);
}

// The match is exact and case-sensitive; any other text is ignored without a signal.
void MprisService::requestLoopStatus(const QString& status) {
  if (status == QLatin1String("None"))
    emit loopStatusRequested(MprisLoopStatus::None);
  else if (status == QLatin1String("Track"))
    emit loopStatusRequested(MprisLoopStatus::Track);
  else if (status == QLatin1String("Playlist"))
    emit loopStatusRequested(MprisLoopStatus::Playlist);
}

void MprisService::requestShuffle(bool shuffle) {
  emit shuffleRequested(shuffle);
}

void MprisService::requestVolume(double volume) {
  // NaN has to be caught first: its comparisons are all false, so clamp would pass it through.
  // Other values are limited, for example 1.5 to 1.0 and -0.2 to 0.0.
  if (std::isnan(volume)) return;
  emit volumeRequested(std::clamp(volume, 0.0, 1.0));
}

void MprisService::requestRaise() {
  if (options_.canRaise) emit raiseRequested();
}

}  // namespace sorvella::platform
