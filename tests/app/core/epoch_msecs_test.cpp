#include <gtest/gtest.h>

#include <QTimeZone>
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
