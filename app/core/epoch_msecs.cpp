#include "core/epoch_msecs.h"

#include <algorithm>
#include <cstring>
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

// The wall-clock seconds of a local date-time, counted as if they were UTC.
qint64 wallSecs(const QDateTime& t) {
  return (t.date().toJulianDay() - kJulianDayOfEpoch) * kSecsPerDay +
         t.time().msecsSinceStartOfDay() / 1000;
}

// Seconds between which the C library's conversions are safe (1971 to 2100).
constexpr qint64 kFirstSafeSecs = 365 * kSecsPerDay;
constexpr qint64 kEndSafeSecs = 4102444800;

// A date-time is one word: either Qt's inline form, marked by its lowest bit, or an aligned
// pointer to a shared one.
static_assert(sizeof(QDateTime) == sizeof(quint64));

quint64 formOf(const QDateTime& t) {
  quint64 form = 0;
  std::memcpy(&form, static_cast<const void*>(&t), sizeof form);
  return form;
}

bool isInline(quint64 form) {
  return (form & 1) != 0;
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

LocalDateTimes::LocalDateTimes() {
  // Qt's conversions notice a changed zone file at every call; this one notices it here.
  tzset();
}

QDateTime LocalDateTimes::operator()(qint64 seconds) {
  if (seconds < kFirstSafeSecs || seconds >= kEndSafeSecs)
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
  const std::time_t time = std::time_t(seconds);
  std::tm local{};
  if (!localtime_r(&time, &local)) return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
  const qint64 wall = wallSecs(local);
  const qint64 offset = wall - seconds;
  const bool daylight = local.tm_isdst > 0;
  for (int i = 0; step_ != 0 && i < known_; ++i) {
    const Made& m = made_[size_t(i)];
    if (m.offset != offset || m.daylight != daylight) continue;
    // An even step keeps the form inline, so trying it frees nothing and reads nothing else.
    const quint64 form = m.form + quint64(seconds - m.seconds) * quint64(step_);
    QDateTime moved;
    std::memcpy(static_cast<void*>(&moved), &form, sizeof form);
    if (moved.timeSpec() != Qt::LocalTime || wallSecs(moved) != wall ||
        moved.isDaylightTime() != daylight) {
      break;
    }
    if (i > 0) std::swap(made_[0], made_[size_t(i)]);
    return moved;
  }
  return exact(seconds, offset, daylight, wall);
}

QDateTime LocalDateTimes::exact(qint64 seconds, qint64 offset, bool daylight, qint64 wall) {
  QDateTime value = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
  const quint64 form = formOf(value);
  // Only an inline date-time on which Qt and the C library agree is worth moving.
  if (!isInline(form) || value.timeSpec() != Qt::LocalTime || wallSecs(value) != wall ||
      value.isDaylightTime() != daylight) {
    return value;
  }
  int at = 0;
  while (at < known_ &&
         (made_[size_t(at)].offset != offset || made_[size_t(at)].daylight != daylight))
    ++at;
  if (at < known_) {
    const Made& same = made_[size_t(at)];
    const qint64 apart = seconds - same.seconds;
    const qint64 change = qint64(form - same.form);
    if (step_ == 0 && apart != 0 && change % apart == 0 && (change / apart) % 2 == 0)
      step_ = change / apart;
  } else {
    at = std::min(known_, int(made_.size()) - 1);
    known_ = std::min(known_ + 1, int(made_.size()));
  }
  for (int i = at; i > 0; --i) made_[size_t(i)] = made_[size_t(i - 1)];
  made_[0] = {offset, daylight, seconds, form};
  return value;
}

}  // namespace sorvella
