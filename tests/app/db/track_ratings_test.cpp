/*
 * Checks the conversion of stored ratings to stars and the text form of durations, including what
 * a track without either value gives.
 */
#include <gtest/gtest.h>

#include "db/track_display.h"
#include "db/track_ratings.h"

namespace sorvella {
namespace {

TEST(TrackRatingsTest, StoredRatingsRoundToWholeStars) {
  // One star is 51 stored units, rounded to the nearest: 76 / 51 is 1.49 and gives 1, 77 / 51 is
  // 1.51 and gives 2. Nothing caps the result, so 306 gives 6.
  const std::vector<std::pair<qint64, qint64>> cases = {
      {0, 0},   {25, 0},  {26, 1},  {51, 1},  {76, 1},  {77, 2},  {127, 2}, {128, 3},
      {178, 3}, {179, 4}, {204, 4}, {229, 4}, {230, 5}, {255, 5}, {306, 6}};
  for (const auto& [stored, stars] : cases)
    EXPECT_EQ(TrackRatings::scaleRating(stored), stars) << stored;
  for (int stars = 0; stars <= 5; ++stars) EXPECT_EQ(TrackRatings::scaleRating(51 * stars), stars);
}

TEST(TrackRatingsTest, AnUnratedTrackHasNoStars) {
  Track track;
  EXPECT_EQ(TrackRatings::scaledRating(track), std::nullopt);
  track.rating = 128;
  EXPECT_EQ(TrackRatings::scaledRating(track), 3);
  EXPECT_EQ(TrackRatings::ratingRange(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(TrackDisplayTest, TheDurationIsWrittenInWholeSeconds) {
  // Fractions are cut, not rounded, and hours appear unpadded from 3600 on: 3723.7 becomes 3600 +
  // 120 + 3, "1:02:03".
  const std::vector<std::pair<double, QString>> cases = {
      {0, "00:00"},      {59.9, "00:59"},     {185, "03:05"},     {3599, "59:59"},
      {3600, "1:00:00"}, {3723.7, "1:02:03"}, {36000, "10:00:00"}};
  Track track;
  EXPECT_EQ(TrackDisplay::formatDuration(track), "");
  for (const auto& [seconds, text] : cases) {
    track.duration = seconds;
    EXPECT_EQ(TrackDisplay::formatDuration(track), text) << seconds;
  }
}

}  // namespace
}  // namespace sorvella
