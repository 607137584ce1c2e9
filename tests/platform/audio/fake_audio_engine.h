// An engine that plays nothing: it records what the player hands it, and the test says when an
// item opens, fails or ends.
#pragma once

#include <QMetaObject>
#include <QUrl>
#include <optional>
#include <vector>

#include "platform/audio/audio_engine.h"

namespace sorvella::test {

class FakeAudioEngine : public platform::AudioEngine {
 public:
  struct Opened {
    quint64 item;
    QUrl uri;
    qint64 startMs;
    bool paused;
  };
  struct Next {
    quint64 item;
    QUrl uri;
  };

  std::vector<Opened> opens;
  std::optional<Next> next;
  std::vector<qint64> seeks;
  bool paused = true;
  double volume = -1;
  int stops = 0;
  quint64 current = 0;  // the item the engine would be playing, 0 for none

  void open(quint64 item, const QUrl& uri, qint64 startMs, bool p) override {
    opens.push_back({item, uri, startMs, p});
    next.reset();
    paused = p;
    current = item;
  }
  void setNext(quint64 item, const QUrl& uri) override { next = Next{item, uri}; }
  void clearNext() override { next.reset(); }
  void setPaused(bool p) override { paused = p; }
  void seek(qint64 positionMs) override { seeks.push_back(positionMs); }
  void setVolume(double v) override { volume = v; }
  void stop() override {
    ++stops;
    current = 0;
    next.reset();
  }

  // --- what the test makes happen ---
  QUrl openUri() const { return opens.empty() ? QUrl() : opens.back().uri; }
  void started(qint64 durationMs = 180000) { emit itemStarted(current, durationMs); }
  void failed(const QString& message = QStringLiteral("cannot open")) {
    emit itemFailed(current, message);
  }
  void position(qint64 ms) { emit positionChanged(ms); }
  // The current item plays to its end; the follower, if any, takes over without a gap.
  void ended(qint64 nextDurationMs = 180000) {
    const quint64 done = current;
    current = 0;
    emit itemEnded(done);
    if (next) {
      current = next->item;
      next.reset();
      emit itemStarted(current, nextDurationMs);
    }
  }
  // The engine tries the follower early, while the current item plays, and cannot open it.
  void followerFailsEarly(const QString& message) {
    const quint64 follower = next ? next->item : 0;
    next.reset();
    emit itemFailed(follower, message);
  }
  // The follower fails when the engine gets to it.
  void endedIntoFailure(const QString& message) {
    const quint64 done = current;
    const quint64 follower = next ? next->item : 0;
    current = 0;
    next.reset();
    emit itemEnded(done);
    emit itemFailed(follower, message);
  }
};

// Starts every file it is handed in the next turn, so the play queue takes the tracks.
class StartingEngine : public FakeAudioEngine {
 public:
  void open(quint64 item, const QUrl& uri, qint64 startMs, bool paused) override {
    FakeAudioEngine::open(item, uri, startMs, paused);
    QMetaObject::invokeMethod(
        this,
        [this, item] {
          if (current == item) emit itemStarted(item, 180000);
        },
        Qt::QueuedConnection);
  }
};

}  // namespace sorvella::test
