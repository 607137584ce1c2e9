/*
 * Turns durations, byte counts, date-times and tag texts into the form they are shown or compared
 * in, each from its argument alone.
 */
#include "core/format.h"

#include <array>

namespace sorvella {

namespace {
QString twoDigits(qint64 n) {
  return QString::number(n).rightJustified(2, u'0');
}
}  // namespace

QString formatHMS(std::chrono::milliseconds duration) {
  const qint64 totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  // For 3,725,000 ms the total is 3725 s: 1 hour, 62 % 60 = 2 minutes and 5 seconds, so "1:02:05".
  const qint64 hours = totalSeconds / 3600;
  const qint64 minutes = (totalSeconds / 60) % 60;
  const qint64 seconds = totalSeconds % 60;
  if (hours == 0) return twoDigits(minutes) + u':' + twoDigits(seconds);
  return QString::number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
}

QDateTime truncatedToSeconds(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return dateTime;
  return dateTime.addMSecs(-dateTime.time().msec());
}

QString toHumanReadableFileSize(qint64 bytes) {
  // Leaving here below 1024 guarantees at least one division later, so divisions - 1 is a valid
  // index.
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  static const std::array<const char*, 5> units{"KB", "MB", "GB", "TB", "PB"};
  double value = double(bytes);
  int divisions = 0;
  // The limit of five matches the units array; larger values stay in "PB".
  while (value >= 1024 && divisions < 5) {
    value /= 1024;
    ++divisions;
  }
  return QString::number(value, 'f', 2) + QLatin1String(units[size_t(divisions - 1)]);
}

QString withoutNewlines(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  return out;
}

}  // namespace sorvella
