#include "db/track_display.h"

#include <cmath>

namespace sorvella {
namespace {

// The shared hours-minutes-seconds form: "03:05" under one hour, "1:02:03" from one hour on.
QString hoursMinutesSeconds(qint64 seconds) {
  const qint64 hours = seconds / 3600;
  const QString ms = QStringLiteral("%1:%2")
                         .arg((seconds / 60) % 60, 2, 10, QChar('0'))
                         .arg(seconds % 60, 2, 10, QChar('0'));
  return hours > 0 ? QString::number(hours) + ":" + ms : ms;
}

}  // namespace

QString TrackDisplay::formatDuration(const Track& track) {
  if (!track.duration) return {};
  return hoursMinutesSeconds(static_cast<qint64>(std::trunc(*track.duration)));
}

}  // namespace sorvella
