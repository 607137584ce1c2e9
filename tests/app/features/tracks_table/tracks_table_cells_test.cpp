/*
 * Checks the labels, alignment and texts that TracksTableCells gives for the tracks table's
 * columns. Its static functions are called directly with in-memory tracks, so no catalogue or
 * window is needed. The text cases start from one base track, and each changes at most one field
 * of its own copy.
 */
#include <gtest/gtest.h>

#include "features/tracks_table/tracks_table_cells.h"
#include "tests/app/features/tracks_table/track_samples.h"

using namespace sorvella;
using C = TrackTableColumn;

TEST(TracksTableCells, Labels) {
  EXPECT_EQ(TracksTableCells::headerLabel(C::sampleRate), "Sample Rate");
  EXPECT_EQ(TracksTableCells::chooserLabel(C::sampleRate), "Sample rate");
  EXPECT_EQ(TracksTableCells::headerLabel(C::trackNumber), "#");
  EXPECT_EQ(TracksTableCells::headerLabel(C::discNumber), "Disc");
  EXPECT_EQ(TracksTableCells::headerLabel(C::mostPlayed), "Plays");
  EXPECT_EQ(TracksTableCells::headerLabel(C::duration), "Time");
  EXPECT_EQ(TracksTableCells::chooserLabel(C::lastModified), "Modified");
  // Going through all columns also catches one that aligns to the end without being among these
  // three.
  for (C c : allTrackTableColumns()) {
    EXPECT_EQ(TracksTableCells::alignsEnd(c),
              c == C::format || c == C::bitrate || c == C::duration);
  }
}

TEST(TracksTableCells, Texts) {
  Track t =
      test::makeTrack({.id = 1, .artist = "Nico", .album = "Chelsea Girl", .title = "Fairest"});
  t.path = "a/b/01 Fairest.flac";
  t.sampleRate = 44100;
  t.bitrate = 910;
  t.duration = 185.6;
  t.playCount = 3;
  struct Case {
    const char* name;
    std::function<void(Track&)> change;
    C column;
    QString expected;
  };
  // Numbers are cut to short forms: 44100 Hz gives 44k, and 185.6 seconds gives 03:05, as 3 * 60 +
  // 5 is 185 and the fraction is dropped.
  const std::vector<Case> cases = {
      {"file name", {}, C::filename, "01 Fairest.flac"},
      {"artist without album artist", {}, C::artist, "Nico"},
      {"album artist first", [](Track& x) { x.albumArtist = "Various"; }, C::artist, "Various"},
      {"an empty album artist counts", [](Track& x) { x.albumArtist = ""; }, C::artist, ""},
      {"no disc number", {}, C::discNumber, ""},
      {"disc number", [](Track& x) { x.discNumber = 2; }, C::discNumber, "2"},
      {"44100 Hz", {}, C::sampleRate, "44k"},
      {"22050 Hz", [](Track& x) { x.sampleRate = 22050; }, C::sampleRate, "22k"},
      {"unrated", {}, C::rating, ""},
      {"rating 20 is 0 stars", [](Track& x) { x.rating = 20; }, C::rating, "0"},
      {"rating 26 is 1 star", [](Track& x) { x.rating = 26; }, C::rating, "1"},
      {"plays", {}, C::mostPlayed, "3"},
      {"bitrate", {}, C::bitrate, "910"},
      {"genre as stored", [](Track& x) { x.genre = "Rock; Pop"; }, C::genre, "Rock; Pop"},
      {"duration", {}, C::duration, "03:05"},
  };
  for (const auto& tc : cases) {
    // A fresh copy for each case keeps one change from reaching the next.
    Track x = t;
    if (tc.change) tc.change(x);
    EXPECT_EQ(TracksTableCells::text(x, tc.column), tc.expected) << tc.name;
  }
}

TEST(TracksTableCells, ModifiedTimeInEnglish) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QDateTime time(QDate(2024, 3, 4), QTime(17, 6));
  const QString text = TracksTableCells::dateText(time);
  // The default locale is global to the process, so it is put back before anything is checked.
  QLocale::setDefault(QLocale::c());
  // Locale data differ in the space before PM, which may be plain or a narrow no-break one.
  EXPECT_TRUE(text == "Mar 4, 2024 5:06 PM" || text == QString("Mar 4, 2024 5:06\u202fPM"))
      << text.toStdString();
}
