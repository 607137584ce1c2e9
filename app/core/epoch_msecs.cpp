#include "core/epoch_msecs.h"

#include <ctime>

namespace sorvella {

namespace {

constexpr qint64 kSecsPerDay = 86400;
constexpr qint64 kJulianDayOfEpoch = 2440588;  // 1970-01-01

// The wall-clock seconds of broken-down local fields, counted as if they were UTC.
qint64 wallSecs(const std::tm& t) {
  const QDate date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return (date.toJulianDay() - kJulianDayOfEpoch) * kSecsPerDay + t.tm_hour * 3600 + t.tm_min * 60 +
         t.tm_sec;
}

}  // namespace

qint64 EpochMSecs::operator()(const QDateTime& time) {
  // Only local date-times pay for their conversion; the C library's range is safe between these.
  if (time.timeSpec() != Qt::LocalTime || !time.isValid()) return time.toMSecsSinceEpoch();
  const QDate date = time.date();
  if (date.year() < 1971 || date.year() > 2100) return time.toMSecsSinceEpoch();
  const int msecsOfDay = time.time().msecsSinceStartOfDay();
  const qint64 wall = (date.toJulianDay() - kJulianDayOfEpoch) * kSecsPerDay + msecsOfDay / 1000;
  const qint64 msecs = msecsOfDay % 1000;
  const bool daylight = time.isDaylightTime();
  for (int i = 0; i < known_; ++i) {
    const std::time_t guess = std::time_t(wall - offsets_[size_t(i)]);
    std::tm local{};
    if (!localtime_r(&guess, &local)) break;
    if (wallSecs(local) != wall || (local.tm_isdst > 0) != daylight) continue;
    if (i > 0) std::swap(offsets_[0], offsets_[size_t(i)]);
    return qint64(guess) * 1000 + msecs;
  }
  const qint64 exact = time.toMSecsSinceEpoch();
  const qint64 offset = wall - (exact - msecs) / 1000;
  for (int i = std::min(known_, int(offsets_.size()) - 1); i > 0; --i)
    offsets_[size_t(i)] = offsets_[size_t(i - 1)];
  offsets_[0] = offset;
  known_ = std::min(known_ + 1, int(offsets_.size()));
  return exact;
}

}  // namespace sorvella
