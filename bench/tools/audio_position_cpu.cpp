// Measures what following the play position costs while the player plays, on libmpv with the
// null audio output: CPU time of the UI thread (which reads mpv's events and delivers the
// position stream) and of the whole process, over a stretch of playback.
//
//   audio_position_cpu [seconds=10] [audio file]
//
// Without a file it plays a generated 44.1 kHz stereo WAV file a little longer than the stretch.
#include <sys/resource.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "platform/audio/audio_player.h"

using sorvella::platform::AudioEntry;
using sorvella::platform::AudioPlayer;

namespace {

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A quiet 440 Hz tone, 16-bit stereo.
bool writeWav(const QString& path, int seconds) {
  const int rate = 44100;
  const int frames = rate * seconds;
  QByteArray data;
  data.reserve(44 + frames * 4);
  auto u32 = [&](quint32 v) { data.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](quint16 v) { data.append(reinterpret_cast<const char*>(&v), 2); };
  data.append("RIFF");
  u32(36 + frames * 4);
  data.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  data.append("data");
  u32(frames * 4);
  for (int i = 0; i < frames; ++i) {
    const auto s = qint16(2000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate));
    u16(quint16(s));
    u16(quint16(s));
  }
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  const int seconds = args.size() > 1 ? args[1].toInt() : 10;
  QTemporaryDir dir;
  QString file = args.size() > 2 ? args[2] : QString();
  if (file.isEmpty()) {
    file = dir.filePath("tone.wav");
    if (!writeWav(file, seconds + 3)) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(file));
      return 1;
    }
  }

  auto player = AudioPlayer::createWithMpv({QStringLiteral("null")});
  qint64 reports = 0;
  qint64 lastSecond = -1;
  qint64 secondTicks = 0;
  // What a listener does with the stream: cut it to whole seconds, as the seek bar does.
  QObject::connect(player.get(), &AudioPlayer::positionChanged, player.get(), [&](qint64 ms) {
    ++reports;
    if (ms / 1000 != lastSecond) {
      lastSecond = ms / 1000;
      ++secondTicks;
    }
  });
  QString failure;
  bool loaded = false;
  QList<AudioEntry> entries{AudioEntry::fromLocalFile(file)};
  [&]() -> QCoro::Task<void> {
    try {
      co_await player->setAudioSource(std::move(entries), 0);
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    loaded = true;
  }();
  while (!loaded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!failure.isEmpty()) {
    std::fprintf(stderr, "could not load: %s\n", qPrintable(failure));
    return 1;
  }

  player->play();
  // Let playback settle before measuring.
  QTimer::singleShot(1000, &app, [&] {
    const double thread0 = cpuSeconds(RUSAGE_THREAD);
    const double process0 = cpuSeconds(RUSAGE_SELF);
    const qint64 reports0 = reports;
    QTimer::singleShot(seconds * 1000, &app, [&, thread0, process0, reports0] {
      const double thread = cpuSeconds(RUSAGE_THREAD) - thread0;
      const double process = cpuSeconds(RUSAGE_SELF) - process0;
      std::printf("played %d s with ao=null\n", seconds);
      std::printf("position reports: %lld (%.1f per second), whole-second ticks: %lld\n",
                  qlonglong(reports - reports0), double(reports - reports0) / seconds,
                  qlonglong(secondTicks));
      std::printf("UI thread CPU: %.4f s = %.3f %% of one core\n", thread,
                  100.0 * thread / seconds);
      std::printf("whole process CPU (mpv decoding included): %.4f s = %.3f %% of one core\n",
                  process, 100.0 * process / seconds);
      app.quit();
    });
  });
  return app.exec();
}
