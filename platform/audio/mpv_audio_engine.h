// The audio engine on libmpv.
//
// mpv plays what it is handed: the open item and, for a gapless switch, the item that follows
// it (mpv's playlist holds at most these two; mpv's own shuffle and playlist loop are never
// used). mpv's events are read on the UI thread: its wakeup callback, called on one of mpv's
// threads, only queues a call that drains the event queue there.
//
// Only local files are opened: other addresses fail as unsupported, so nothing that mpv would
// read as a protocol or a special source gets through.
//
// libmpv refuses to start unless LC_NUMERIC is "C"; set it once the Qt application exists.
#pragma once

#include <QHash>
#include <QString>
#include <atomic>
#include <vector>

#include "platform/audio/audio_engine.h"

struct mpv_handle;
struct mpv_event;

namespace sorvella::platform {

struct MpvEngineOptions {
  // mpv's audio output: "auto" for the system's, "null" to play without sound (tests).
  QString audioOutput = QStringLiteral("auto");
  // The name the audio server shows for the stream; mpv's default when empty.
  QString clientName;
};

// mpv's volume (0..100) that plays at `gain` (0..1) times the file's amplitude.
double mpvVolumeForGain(double gain);

class MpvAudioEngine : public AudioEngine {
  Q_OBJECT

 public:
  // libmpv is loaded and started when the first item is opened; when that fails, the item
  // fails with the reason (and so does every item until it succeeds).
  explicit MpvAudioEngine(const MpvEngineOptions& options = {}, QObject* parent = nullptr);
  ~MpvAudioEngine() override;

  void open(quint64 item, const QUrl& uri, qint64 startMs, bool paused) override;
  void setNext(quint64 item, const QUrl& uri) override;
  void clearNext() override;
  void setPaused(bool paused) override;
  void seek(qint64 positionMs) override;
  // `volume` is the amplitude factor, 0..1 (0.5 plays at half the amplitude, about -6 dB).
  void setVolume(double volume) override;
  void stop() override;

 private:
  // Whether libmpv runs, started now when it did not; else `item` fails with the reason.
  bool started(quint64 item);
  // Throws AudioError when libmpv cannot be loaded, created or started.
  void start();
  void drain();
  void handle(const mpv_event& event);
  void loadFile(quint64 item, const QUrl& uri, const char* flags, qint64 startMs);
  void fileLoaded(qint64 mpvId);
  void fileEnded(qint64 mpvId, int reason, int error);
  void command(std::initializer_list<const char*> args);
  void failLater(quint64 item, const QString& message);

  MpvEngineOptions options_;
  double volume_ = 1.0;
  mpv_handle* mpv_ = nullptr;
  std::atomic<bool> drainQueued_{false};
  // Our items by mpv's playlist entry id, learnt from the replies to "loadfile".
  QHash<qint64, quint64> items_;
  QHash<quint64, QString> names_;
  // Reports about an entry whose "loadfile" reply has not come in yet.
  struct Early {
    qint64 mpvId;
    bool loaded;
    int reason;
    int error;
  };
  std::vector<Early> early_;
  qint64 playingMpvId_ = -1;
  QString lastError_;
  // Until mpv has finished a seek, its position reports still speak of the old place.
  bool seeking_ = false;
  bool pausedForCache_ = false;
};

}  // namespace sorvella::platform
