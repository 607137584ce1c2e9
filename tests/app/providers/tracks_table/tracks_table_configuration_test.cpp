/*
 * Pins down how a table's column layout and sort keys are edited, written as text and read back.
 * The edit tests run each edit on a constant starting configuration and compare the returned one
 * with a complete expected value, so an edit that is refused must give back an equal
 * configuration. The text tests fix the exact JSON, then feed texts to the reader, which either
 * yields a configuration or throws. The default configuration links the two halves: it is the
 * start of the resize cases and also what a text with no columns reads as.
 */
#include <gtest/gtest.h>

#include <functional>

#include "providers/tracks_table/tracks_table_configuration.h"

using namespace sorvella;
using C = TrackTableColumn;

namespace {

// Serves both as the exact output expected of the default configuration and as an input for the
// reader. The adjacent raw literals join into one line, so a space or line break added inside them
// would fail the output comparison.
const char* kDefaultText =
    R"({"columns":[{"column":"artist","width":5000},{"column":"album","width":5000},)"
    R"({"column":"title","width":8000},{"column":"duration","width":1000},{"column":"format","width":1000},)"
    R"({"column":"bitrate","width":1000}],"sort":[{"column":"artist","mode":"asc"}]})";

// Builds a configuration directly from its lists, without going through stored text. That lets a
// test make an empty column list, which the reader would replace with the default.
TracksTableConfiguration config(QList<TrackTableColumnWidth> columns,
                                QList<TrackTableColumnSort> sort = {}) {
  return TracksTableConfiguration(std::move(columns), std::move(sort));
}

const TracksTableConfiguration& def() {
  return TracksTableConfiguration::defaultConfiguration();
}

// The four widths all differ, so an expected list shows that a width travels with its column when
// columns are moved or hidden. The descending sort on the last column shows whether an edit of the
// columns leaves the sort alone.
const TracksTableConfiguration kAbcd = config(
    {{C::artist, 10}, {C::album, 20}, {C::title, 30}, {C::year, 40}}, {{C::year, SortMode::desc}});

struct EditCase {
  // Printed when the case fails, and also searched by the loop in Edits to decide whether the
  // total width is compared, so rewording a name can switch that comparison on or off.
  const char* name;
  TracksTableConfiguration start;
  // Receives the start as const, so the `auto&` parameter of the lambdas deduces a const type and
  // an edit has to return its result instead of changing the start.
  std::function<TracksTableConfiguration(const TracksTableConfiguration&)> edit;
  TracksTableConfiguration expected;
};

}  // namespace

TEST(TracksTableConfiguration, DefaultIsTheSixColumnsSortedByArtist) {
  EXPECT_EQ(def().toJsonText(), QString::fromLatin1(kDefaultText));
  // 5000 + 5000 + 8000 + 3 * 1000. The resize cases depend on this sum: at 1000 pixels it gives
  // their 21 units per pixel.
  EXPECT_EQ(def().totalWidth(), 21000);
  EXPECT_EQ(def().toString(),
            "TracksTableConfiguration(columns: [TrackTableColumnWidth(column: "
            "TrackTableColumn.artist, width: 5000), "
            "TrackTableColumnWidth(column: TrackTableColumn.album, width: 5000), "
            "TrackTableColumnWidth(column: TrackTableColumn.title, width: 8000), "
            "TrackTableColumnWidth(column: TrackTableColumn.duration, width: 1000), "
            "TrackTableColumnWidth(column: TrackTableColumn.format, width: 1000), "
            "TrackTableColumnWidth(column: TrackTableColumn.bitrate, width: 1000)], "
            "sort: [TrackTableColumnSort(column: TrackTableColumn.artist, mode: SortMode.asc)])");
}

TEST(TracksTableConfiguration, ColumnNamesRoundTrip) {
  QStringList names;
  // Collects the names in the order the list gives them while checking that each one leads back to
  // its own column.
  for (C c : allTrackTableColumns()) {
    names << trackTableColumnName(c);
    EXPECT_EQ(trackTableColumnFromName(trackTableColumnName(c)), c);
  }
  // These names are what the stored JSON contains, so renaming one makes texts saved under the old
  // name unreadable. The comparison also fixes the order of the list.
  EXPECT_EQ(names.join(','),
            "filename,artist,album,title,discNumber,trackNumber,format,genre,label,year,rating,"
            "lastModified,"
            "mostPlayed,comment,bitrate,sampleRate,duration");
  // Lookup is case-sensitive, and an unknown name gives no value instead of some fallback column.
  EXPECT_EQ(trackTableColumnFromName(u"Artist"), std::nullopt);
}

// A dropped column is taken out and put back at the index its target had: artist (0) onto title
// (2) leaves album, title, year, and inserting at 2 gives album, title, artist, year. Hiding a
// column keeps its sort key, and the last shown column can't be hidden. Without shift the chosen
// column becomes the sole key, flipped if it was already a key and ascending otherwise; with shift
// the other keys keep their places.
TEST(TracksTableConfiguration, Edits) {
  // Separator i moves units between columns i and i + 1, so the sum stays the same. Pixels are
  // multiplied by total / pixel width and truncated toward zero: 0.5 * 21 = 10.5 moves 10, and
  // -0.5 moves -10. The floor of 630 is 30 pixels at that ratio: 17.67 pixels move 371 units and
  // would leave 629, so the edit is refused whole, not clamped. At 500 pixels the ratio is 42, and
  // title would drop to 958 units, below the larger floor there. Infinite, NaN and huge movements
  // matter because converting them to an integer is undefined.
  const std::vector<EditCase> cases = {
      // resize: the example of a 1000-pixel table with the default widths (r = 21)
      {"drag 10px right between title and duration", def(),
       [](auto& c) { return c.resized(2, 1000, 10); },
       config({{C::artist, 5000},
               {C::album, 5000},
               {C::title, 8210},
               {C::duration, 790},
               {C::format, 1000},
               {C::bitrate, 1000}},
              def().sort())},
      {"half a pixel moves 10 units", def(), [](auto& c) { return c.resized(0, 1000, 0.5); },
       config({{C::artist, 5010},
               {C::album, 4990},
               {C::title, 8000},
               {C::duration, 1000},
               {C::format, 1000},
               {C::bitrate, 1000}},
              def().sort())},
      {"minus half a pixel moves -10 units", def(),
       [](auto& c) { return c.resized(0, 1000, -0.5); },
       config({{C::artist, 4990},
               {C::album, 5010},
               {C::title, 8000},
               {C::duration, 1000},
               {C::format, 1000},
               {C::bitrate, 1000}},
              def().sort())},
      {"right column left at 629 units (floor 630) is refused", def(),
       [](auto& c) { return c.resized(2, 1000, 17.67); }, def()},
      {"right column left at exactly the floor is taken", def(),
       [](auto& c) { return c.resized(2, 1000, 370.0 / 21.0 + 0.001); },
       config({{C::artist, 5000},
               {C::album, 5000},
               {C::title, 8370},
               {C::duration, 630},
               {C::format, 1000},
               {C::bitrate, 1000}},
              def().sort())},
      {"left column below the floor is refused too", def(),
       [](auto& c) { return c.resized(3, 1000, -18); }, def()},
      {"left column held to the floor also when its units exceed the pixel width",
       config({{C::title, 1000}, {C::album, 20000}}), [](auto& c) { return c.resized(0, 500, -1); },
       config({{C::title, 1000}, {C::album, 20000}})},
      {"a table wider than the sum moves single units", def(),
       [](auto& c) { return c.resized(3, 20000, -1.5); },
       config({{C::artist, 5000},
               {C::album, 5000},
               {C::title, 8000},
               {C::duration, 999},
               {C::format, 1001},
               {C::bitrate, 1000}},
              def().sort())},
      {"width 0 does nothing", def(), [](auto& c) { return c.resized(2, 0, 10); }, def()},
      {"negative width does nothing", def(), [](auto& c) { return c.resized(2, -100, 10); }, def()},
      {"infinite movement does nothing", def(),
       [](auto& c) { return c.resized(2, 1000, INFINITY); }, def()},
      {"NaN movement does nothing", def(), [](auto& c) { return c.resized(2, 1000, NAN); }, def()},
      {"huge movement is refused by the floor", def(),
       [](auto& c) { return c.resized(2, 1000, 1e300); }, def()},
      {"separator after the last column does nothing", def(),
       [](auto& c) { return c.resized(5, 1000, 1); }, def()},
      {"negative index does nothing", def(), [](auto& c) { return c.resized(-1, 1000, 1); }, def()},
      // toggle
      {"hide a shown column", kAbcd, [](auto& c) { return c.toggled(C::album); },
       config({{C::artist, 10}, {C::title, 30}, {C::year, 40}}, kAbcd.sort())},
      {"hiding the sort column keeps the key", kAbcd, [](auto& c) { return c.toggled(C::year); },
       config({{C::artist, 10}, {C::album, 20}, {C::title, 30}}, kAbcd.sort())},
      {"show a hidden column at the right with 2000", kAbcd,
       [](auto& c) { return c.toggled(C::genre); },
       config({{C::artist, 10}, {C::album, 20}, {C::title, 30}, {C::year, 40}, {C::genre, 2000}},
              kAbcd.sort())},
      {"the only column stays", config({{C::title, 5}}),
       [](auto& c) { return c.toggled(C::title); }, config({{C::title, 5}})},
      // drop
      {"first onto third", kAbcd, [](auto& c) { return c.dropped(C::artist, C::title); },
       config({{C::album, 20}, {C::title, 30}, {C::artist, 10}, {C::year, 40}}, kAbcd.sort())},
      {"last onto first", kAbcd, [](auto& c) { return c.dropped(C::year, C::artist); },
       config({{C::year, 40}, {C::artist, 10}, {C::album, 20}, {C::title, 30}}, kAbcd.sort())},
      {"onto a neighbour swaps", kAbcd, [](auto& c) { return c.dropped(C::album, C::title); },
       config({{C::artist, 10}, {C::title, 30}, {C::album, 20}, {C::year, 40}}, kAbcd.sort())},
      {"onto itself", kAbcd, [](auto& c) { return c.dropped(C::album, C::album); }, kAbcd},
      {"a hidden target", kAbcd, [](auto& c) { return c.dropped(C::album, C::genre); }, kAbcd},
      {"a hidden dragged column", kAbcd, [](auto& c) { return c.dropped(C::genre, C::album); },
       kAbcd},
      // sort
      {"a new column replaces the keys, ascending",
       config({{C::title, 1}}, {{C::artist, SortMode::asc}, {C::year, SortMode::desc}}),
       [](auto& c) { return c.sortedBy(C::title, false); },
       config({{C::title, 1}}, {{C::title, SortMode::asc}})},
      {"the primary key flips and drops the others",
       config({{C::title, 1}}, {{C::artist, SortMode::asc}, {C::year, SortMode::desc}}),
       [](auto& c) { return c.sortedBy(C::artist, false); },
       config({{C::title, 1}}, {{C::artist, SortMode::desc}})},
      {"a secondary key becomes the only one, flipped",
       config({{C::title, 1}}, {{C::artist, SortMode::asc}, {C::year, SortMode::desc}}),
       [](auto& c) { return c.sortedBy(C::year, false); },
       config({{C::title, 1}}, {{C::year, SortMode::asc}})},
      {"shift appends a new key ascending",
       config({{C::title, 1}}, {{C::artist, SortMode::asc}, {C::year, SortMode::desc}}),
       [](auto& c) { return c.sortedBy(C::genre, true); },
       config({{C::title, 1}},
              {{C::artist, SortMode::asc}, {C::year, SortMode::desc}, {C::genre, SortMode::asc}})},
      {"shift flips a key in place",
       config({{C::title, 1}}, {{C::artist, SortMode::asc}, {C::year, SortMode::desc}}),
       [](auto& c) { return c.sortedBy(C::artist, true); },
       config({{C::title, 1}}, {{C::artist, SortMode::desc}, {C::year, SortMode::desc}})},
      {"shift on an empty sort", config({{C::title, 1}}),
       [](auto& c) { return c.sortedBy(C::title, true); },
       config({{C::title, 1}}, {{C::title, SortMode::asc}})},
  };
  for (const auto& tc : cases) {
    const auto result = tc.edit(tc.start);
    // A non-fatal check, so one failing case doesn't hide the ones after it.
    EXPECT_EQ(result, tc.expected) << tc.name << "\n got " << result.toString().toStdString();
    // The string_view makes these comparisons look at characters; two `const char*` compared with
    // == would compare addresses.
    if (tc.name == std::string_view("drag 10px right between title and duration") ||
        std::string_view(tc.name).find("units") != std::string_view::npos) {
      EXPECT_EQ(result.totalWidth(), tc.start.totalWidth()) << tc.name;
    }
  }
}

TEST(TracksTableConfiguration, StoredFormIsCompactJsonInMemberOrder) {
  // Neither sort key is among the shown columns, which is allowed, and the nine-digit width shows
  // that numbers are written in full, without an exponent.
  const auto c = config({{C::sampleRate, 7}, {C::mostPlayed, 123456789}},
                        {{C::lastModified, SortMode::desc}, {C::discNumber, SortMode::asc}});
  EXPECT_EQ(
      c.toJsonText(),
      R"({"columns":[{"column":"sampleRate","width":7},{"column":"mostPlayed","width":123456789}],)"
      R"("sort":[{"column":"lastModified","mode":"desc"},{"column":"discNumber","mode":"asc"}]})");
  EXPECT_EQ(TracksTableConfiguration::fromStoredText(c.toJsonText()), c);
  EXPECT_EQ(TracksTableConfiguration::fromJson(c.toJson()), c);
  // Such a configuration can be written but doesn't survive reading, since an empty column list
  // comes back as the default.
  EXPECT_EQ(config({}, {}).toJsonText(), R"({"columns":[],"sort":[]})");
}

TEST(TracksTableConfiguration, ReadingStoredTexts) {
  struct Case {
    const char* text;
    TracksTableConfiguration expected;
  };
  // Fractions are cut off, not rounded: 1234.7 gives 1234 and 5000.9 gives 5000. Unknown keys are
  // ignored, keys may come in any order, and 1e3 is a valid 1000. When the columns are empty the
  // text's own sort is dropped too, so the year key is lost and the artist sort of the default
  // applies.
  const std::vector<Case> good = {
      {kDefaultText, def()},
      {R"({"columns":[{"column":"title","width":1234.7}],"sort":[]})", config({{C::title, 1234}})},
      {R"({"columns":[{"column":"title","width":5000.9,"x":1}],"sort":[{"mode":"desc","column":"year","y":2}],"z":3})",
       config({{C::title, 5000}}, {{C::year, SortMode::desc}})},
      {R"({"columns":[],"sort":[{"column":"year","mode":"desc"}]})", def()},
      {R"({"sort":[],"columns":[{"column":"album","width":1e3}]})", config({{C::album, 1000}})},
  };
  for (const auto& tc : good) {
    EXPECT_EQ(TracksTableConfiguration::fromStoredText(QString::fromUtf8(tc.text)), tc.expected)
        << tc.text;
  }
}

TEST(TracksTableConfiguration, InvalidStoredTextsAreRefused) {
  // One bad entry refuses the whole text; nothing is skipped or repaired. A width is judged after
  // its fraction is cut, so 0.9 becomes 0 and fails like 0 itself, and 1e300 fits no integer. A
  // column may occur once per list, even if the second entry has another width or mode.
  const std::vector<const char*> bad = {
      "",
      "not json",
      "[1,2]",
      R"({"columns":[{"column":"title","width":1}]})",
      R"({"sort":[]})",
      R"({"columns":{},"sort":[]})",
      R"({"columns":[1],"sort":[]})",
      R"({"columns":[{"column":"nope","width":1}],"sort":[]})",
      R"({"columns":[{"column":"title"}],"sort":[]})",
      R"({"columns":[{"column":"title","width":"5"}],"sort":[]})",
      R"({"columns":[{"width":5}],"sort":[]})",
      R"({"columns":[{"column":"title","width":5}],"sort":[{"column":"title","mode":"up"}]})",
      R"({"columns":[{"column":"title","width":5}],"sort":[{"column":"title"}]})",
      R"({"columns":[{"column":"title","width":5}],"sort":["title"]})",
      // contents the edits never make
      R"({"columns":[{"column":"title","width":5},{"column":"title","width":6}],"sort":[]})",
      R"({"columns":[{"column":"title","width":0}],"sort":[]})",
      R"({"columns":[{"column":"title","width":0.9}],"sort":[]})",
      R"({"columns":[{"column":"title","width":-5}],"sort":[]})",
      R"({"columns":[{"column":"title","width":1e300}],"sort":[]})",
      R"({"columns":[{"column":"title","width":5}],"sort":[{"column":"year","mode":"asc"},{"column":"year","mode":"desc"}]})",
  };
  for (const char* text : bad) {
    // The exception type is part of the contract: any other exception, or a default returned
    // quietly, fails the case.
    EXPECT_THROW(TracksTableConfiguration::fromStoredText(QString::fromUtf8(text)),
                 TracksTableConfigurationError)
        << text;
  }
}
