#include "core/number_format.h"

#include <gtest/gtest.h>
#include <limits>

namespace sorvella {
namespace {

TEST(NumberFormatTest, GroupsTheLastThreeDigitsThenPairs) {
  const struct {
    qint64 count;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {99999, "99,999"},
      {100000, "1,00,000"},
      {1234567, "12,34,567"},
      {12345678, "1,23,45,678"},
      {-1234567, "-12,34,567"},
      {-999, "-999"},
      {std::numeric_limits<qint64>::max(), "92,23,37,20,36,85,47,75,807"},
      {std::numeric_limits<qint64>::min(), "-92,23,37,20,36,85,47,75,808"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatCount(c.count).toStdString(), c.text) << c.count;
}

}  // namespace
}  // namespace sorvella
