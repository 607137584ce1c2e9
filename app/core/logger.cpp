/*
 * Sends debug and error lines through one write method, which hands them to the installed sink or
 * else stamps them and prints them to standard error.
 */
#include "core/logger.h"

#include <QDateTime>
#include <cstdio>

namespace sorvella {

Logger& logger() {
  // Made on first use, so other static objects can log while they are being constructed.
  static Logger instance;
  return instance;
}

void Logger::d(const QString& message) {
  if (debugEnabled_) write(LogLevel::Debug, message);
}

void Logger::e(const QString& message) { write(LogLevel::Error, message); }

void Logger::e(const QString& message, std::exception_ptr error) {
  write(LogLevel::Error, error ? message + QStringLiteral(": ") + describeError(error) : message);
}

void Logger::e(const QString& message, const std::exception& error) {
  write(LogLevel::Error, message + QStringLiteral(": ") + QString::fromUtf8(error.what()));
}

void Logger::setSink(Sink sink) { sink_ = std::move(sink); }

void Logger::write(LogLevel level, const QString& line) {
  // A sink gets the bare line, without time, level mark or line end.
  if (sink_) {
    sink_(level, line);
    return;
  }
  const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
  const QByteArray out = (stamp + (level == LogLevel::Error ? " [E] " : " [D] ") + line + '\n')
                             .toLocal8Bit();
  std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
  // Flushed at once, so the line is out even if the process dies next.
  std::fflush(stderr);
}

}  // namespace sorvella
