#include "platform/diagnostics/startup_timeline.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

namespace sorvella::platform::timeline {

namespace {

double bootMs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The process's start in ms since boot: field 22 of /proc/self/stat, in clock ticks. The
// command name (field 2) may hold blanks and parentheses, so fields count from its last ')'.
double processStartBootMs() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return bootMs();
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0) return bootMs();
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  // After the name: state is field 3, so start time (22) is at index 22 - 3.
  if (fields.size() <= 19) return bootMs();
  bool ok = false;
  const double ticks = fields[19].toDouble(&ok);
  if (!ok) return bootMs();
  return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct State {
  bool on = qEnvironmentVariable("SORVELLA_STARTUP_TIMELINE") == u"1";
  double start = on ? processStartBootMs() : 0;
  QMutex mutex;
  QSet<QString> marked;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool enabled() {
  return state().on;
}

void mark(const QString& what) {
  State& s = state();
  if (!s.on) return;
  const double now = bootMs();
  {
    QMutexLocker lock(&s.mutex);
    if (s.marked.contains(what)) return;
    s.marked.insert(what);
  }
  std::fprintf(stderr, "sorvella timeline: %8.1f ms %s (boot %.1f)\n", now - s.start,
               what.toUtf8().constData(), now);
  std::fflush(stderr);
}

void markNextFrame(QQuickWindow* window, const QString& what) {
  if (!enabled() || !window) return;
  // frameSwapped comes from the render thread; the mark is taken there, at the swap itself.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [connection, what] {
        QObject::disconnect(*connection);
        mark(what);
      },
      Qt::DirectConnection);
  window->update();
}

void watchUiTurns() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!enabled() || !app) return;
  struct Watch {
    std::atomic<bool> stop{false};
    // A ping is on its way: the next is sent only once the loop has answered this one, so a
    // long turn is reported once, with its whole length.
    std::atomic<bool> pinged{false};
    std::thread thread;
  };
  // Shared with the pings, which may still be queued when the watchdog stops.
  auto watch = std::make_shared<Watch>();
  const double start = state().start;
  watch->thread = std::thread([watch, app, start] {
    while (!watch->stop.load()) {
      if (!watch->pinged.exchange(true)) {
        const double sent = bootMs();
        QMetaObject::invokeMethod(
            app,
            [watch, sent, start] {
              const double now = bootMs();
              watch->pinged.store(false);
              if (now - sent > 16.0) {
                std::fprintf(stderr, "sorvella ui turn: %.1f ms ending at %.1f ms\n", now - sent,
                             now - start);
                std::fflush(stderr);
              }
            },
            Qt::QueuedConnection);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [watch] {
    watch->stop.store(true);
    if (watch->thread.joinable()) watch->thread.join();
  });
}

}  // namespace sorvella::platform::timeline
