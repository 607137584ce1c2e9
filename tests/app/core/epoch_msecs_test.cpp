#include <gtest/gtest.h>

#include <QTimeZone>
#include <cstring>
#include <ctime>
#include <optional>

#include "core/epoch_msecs.h"

using namespace sorvella;

namespace {

// Local time follows the zone named here for the test's length; the C library reads TZ.
class InZone {
 public:
  explicit InZone(const char* zone) {
    if (qEnvironmentVariableIsSet("TZ")) before_ = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
  }
  ~InZone() {
    if (before_) {
      qputenv("TZ", *before_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<QByteArray> before_;
};

QDateTime local(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

}  // namespace

// One converter over a run of date-times in each zone, in an order that switches between
// offsets, crosses the changes and lands in the hours a change skips or repeats: every value is
// the one QDateTime gives.
TEST(EpochMSecs, GivesWhatQDateTimeGivesAcrossOffsetChanges) {
  struct Case {
    const char* zone;
    std::vector<QDateTime> times;
  };
  const auto fromEpoch = [](qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs); };
  // Around the autumn change in Berlin (2023-10-29 01:00 UTC): the repeated hour on both sides.
  const qint64 berlinBack =
      QDateTime(QDate(2023, 10, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
  std::vector<QDateTime> berlin = {
      local("2023-07-01T12:00:00.250"),
      local("2023-01-15T08:30:00.999"),
      local("2023-07-02T12:00:00.000"),
      local("2023-03-26T02:30:00.000"),  // skipped hour
      local("2023-03-26T03:00:00.000"),
      local("2023-10-29T02:30:00.000"),        // repeated hour
      fromEpoch(berlinBack - 30 * 60 * 1000),  // its first pass
      fromEpoch(berlinBack + 30 * 60 * 1000),  // its second pass
      fromEpoch(berlinBack - 1),
      fromEpoch(berlinBack),
      local("1969-07-20T20:17:40.000"),
      local("1900-01-01T00:00:00.000"),  // far from now
      local("2150-06-01T00:00:00.000"),
      QDateTime(QDate(2023, 7, 1), QTime(12, 0), Qt::UTC),
      QDateTime(QDate(2023, 7, 1), QTime(12, 0), QTimeZone(3600 * 5)),
  };
  std::vector<QDateTime> saoPaulo;  // southern summers, and none at all after 2019
  for (int month = 1; month <= 48; month += 5)
    saoPaulo.push_back(fromEpoch(
        QDateTime(QDate(2017, 1, 1), QTime(3, 0), Qt::UTC).addMonths(month).toMSecsSinceEpoch()));
  std::vector<QDateTime> lordHowe = {local("2024-01-10T10:00:00.000"),  // half an hour of saving
                                     local("2024-06-10T10:00:00.000"),
                                     local("2024-01-11T10:00:00.000")};
  const std::vector<Case> cases = {
      {"Europe/Berlin", berlin},
      {"America/Sao_Paulo", saoPaulo},
      {"Australia/Lord_Howe", lordHowe},
      {"UTC", {local("2023-07-01T12:00:00.000"), local("2001-02-03T04:05:06.007")}},
  };
  for (const Case& c : cases) {
    InZone zone(c.zone);
    EpochMSecs epoch;
    // Twice over, so the second pass meets every value with offsets already found.
    for (int pass = 0; pass < 2; ++pass) {
      for (const QDateTime& time : c.times) {
        ASSERT_TRUE(time.isValid()) << c.zone;
        EXPECT_EQ(epoch(time), time.toMSecsSinceEpoch())
            << c.zone << " " << time.toString(Qt::ISODateWithMs).toStdString() << " pass " << pass;
      }
    }
  }
}

// One maker over seconds in each zone, in an order that switches between offsets and crosses the
// changes (many times over in the dense runs): every date-time is the one
// QDateTime::fromSecsSinceEpoch makes, down to how it is held, so that a catalogue of them takes
// no more room than Qt's own.
TEST(LocalDateTimes, MakesWhatQDateTimeMakesAcrossOffsetChanges) {
  struct Case {
    const char* zone;
    std::vector<qint64> seconds;
  };
  const auto utc = [](int y, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).toSecsSinceEpoch();
  };
  // Every few hours over a few years, and from one year to the next: both sides of each change.
  const auto dense = [](qint64 from, qint64 step, int count) {
    std::vector<qint64> s;
    for (int i = 0; i < count; ++i) s.push_back(from + step * i);
    return s;
  };
  const auto join = [](std::vector<qint64> a, const std::vector<qint64>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The epoch and far before it, where the quick way starts, where 32-bit seconds run out, 2100
  // and after it, and repeats.
  const std::vector<qint64> edges = {0,
                                     -1,
                                     -86400LL * 365 * 80,
                                     365 * 86400 - 1,
                                     365 * 86400,
                                     2147483647,
                                     2147483648,
                                     4102444800 - 1,
                                     4102444800,
                                     4102444800 + 86400LL * 365 * 50,
                                     1'700'000'000,
                                     1'700'000'000,
                                     1'700'000'001};
  // Both sides of each change and the repeated hour; double summer time, and none in 1980.
  const qint64 berlinBack = utc(2023, 10, 29, 1);
  const qint64 berlinForward = utc(2023, 3, 26, 1);
  const std::vector<qint64> berlin = {berlinBack - 1,      berlinBack,          berlinBack - 1800,
                                      berlinBack + 1800,   berlinForward - 1,   berlinForward,
                                      utc(2023, 7, 1, 12), utc(2023, 1, 15, 8), utc(1945, 6, 1, 12),
                                      utc(1980, 6, 1, 12)};
  const std::vector<Case> cases = {
      {"Europe/Berlin", join(join(berlin, dense(utc(2021, 1, 1, 0), 7 * 3600 + 17, 4000)), edges)},
      {"America/Sao_Paulo",  // southern summers, and none at all after 2019
       join(dense(utc(2016, 1, 1, 0), 11 * 3600 + 3, 4000), edges)},
      {"Australia/Lord_Howe",  // half an hour of saving
       join(dense(utc(2023, 1, 1, 0), 13 * 3600 + 1, 1500), edges)},
      {"Europe/Moscow",  // +4 was summer time until 2011, then standard time until 2014
       join(dense(utc(2009, 1, 1, 0), 5 * 3600 + 11, 12000), edges)},
      {"America/St_Johns", join(dense(utc(2010, 2, 1, 0), 86400 * 30 + 7, 200), edges)},
      {"UTC", join(dense(utc(2001, 2, 3, 4), 977, 500), edges)},
  };
  for (const Case& c : cases) {
    InZone zone(c.zone);
    LocalDateTimes make;
    // Twice over, so the second pass meets every value with its offset already made once.
    for (int pass = 0; pass < 2; ++pass) {
      for (const qint64 s : c.seconds) {
        const QDateTime expected = QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime);
        const QDateTime made = make(s);
        const auto where = [&] {
          return std::string(c.zone) + " " + std::to_string(s) + " " +
                 expected.toString(Qt::ISODate).toStdString() + " pass " + std::to_string(pass);
        };
        ASSERT_EQ(made, expected) << where();
        ASSERT_EQ(made.timeSpec(), Qt::LocalTime) << where();
        ASSERT_EQ(made.isDaylightTime(), expected.isDaylightTime()) << where();
        ASSERT_EQ(made.offsetFromUtc(), expected.offsetFromUtc()) << where();
        ASSERT_EQ(made.toString(Qt::ISODate), expected.toString(Qt::ISODate)) << where();
        ASSERT_EQ(std::memcmp(&made, &expected, sizeof(QDateTime)), 0) << where();
      }
    }
  }
}
