// Milliseconds since the epoch of many date-times, for sorting by them.
#pragma once

#include <QDateTime>
#include <array>

namespace sorvella {

// The same value as QDateTime::toMSecsSinceEpoch, cheaper over many local date-times. That
// conversion asks the C library's mktime, which checks the zone's file on disk at every call;
// here the UTC offsets found last are tried first, and a guess is kept only when the cheap
// epoch-to-local conversion gives back the same wall-clock time and daylight-saving state.
// Anything else (a new offset, a local time that is skipped or repeated, a date far from now, a
// date-time not in local time) takes the full conversion. One per thread: it is not shared.
class EpochMSecs {
 public:
  qint64 operator()(const QDateTime& time);

 private:
  // Seconds east of UTC, most recently found first; `known_` of them are set.
  std::array<qint64, 4> offsets_{};
  int known_ = 0;
};

}  // namespace sorvella
