// Conversions between local date-times and the epoch over many values: milliseconds since the
// epoch for sorting by date-times, and the date-times of stored epoch seconds.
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

// The same date-time as QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime), held the same
// way (inline, nothing allocated), cheaper over many seconds. Qt's conversion makes the C
// library check the zone's file on disk at every call. Here the C library's epoch-to-local
// conversion, which uses the zone as already loaded, gives each value's UTC offset and
// daylight-saving state; a date-time Qt made earlier with that same offset and state is moved
// by the difference in seconds, in the inline form Qt itself keeps a local date-time in. A
// result is kept only when its wall-clock time and daylight-saving state are the C library's.
// Anything else (a new offset, a date far from now, an unexpected form) takes Qt's own
// conversion. The zone is checked on disk once, when one is made: make one per batch of
// values. One per thread: it is not shared.
class LocalDateTimes {
 public:
  LocalDateTimes();
  QDateTime operator()(qint64 seconds);

 private:
  struct Made {
    qint64 offset = 0;  // seconds east of UTC
    bool daylight = false;
    qint64 seconds = 0;
    quint64 form = 0;  // the date-time as Qt holds it
  };
  QDateTime exact(qint64 seconds, qint64 offset, bool daylight, qint64 wall);

  // Date-times Qt made, one for each offset and state, most recently used first.
  std::array<Made, 4> made_{};
  int known_ = 0;
  // How the inline form changes from one second to the next, once two of Qt's date-times with
  // one offset have shown it; 0 until then.
  qint64 step_ = 0;
};

}  // namespace sorvella
