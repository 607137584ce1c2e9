#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "core/audio_codec.h"
#include "core/file_extension.h"
#include "core/format.h"
#include "core/hex_color.h"
#include "core/intersperse.h"
#include "core/layout.h"
#include "core/sort_mode.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/temp_dir.h"

using namespace sorvella;
using namespace std::chrono_literals;

TEST(Format, FormatHMS) {
  EXPECT_EQ(formatHMS(0s), "00:00");
  EXPECT_EQ(formatHMS(185s), "03:05");
  EXPECT_EQ(formatHMS(59min + 59s), "59:59");
  EXPECT_EQ(formatHMS(1h), "1:00:00");
  EXPECT_EQ(formatHMS(1h + 2min + 3s), "1:02:03");
  EXPECT_EQ(formatHMS(27h), "27:00:00");
  EXPECT_EQ(formatHMS(59999ms), "00:59");
}

// The fraction used to survive below the millisecond in the original; a date-time cut to
// seconds has none at all.
TEST(Format, TruncatedToSecondsDropsTheWholeFraction) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(1700000000987, Qt::LocalTime);
  EXPECT_EQ(truncatedToSeconds(t).toMSecsSinceEpoch(), 1700000000000);
  EXPECT_EQ(truncatedToSeconds(t).timeSpec(), Qt::LocalTime);
  const QDateTime before = QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC);
  EXPECT_EQ(truncatedToSeconds(before).toMSecsSinceEpoch(), -2000);
  EXPECT_EQ(truncatedToSeconds(truncatedToSeconds(t)), truncatedToSeconds(t));
}

TEST(Format, HumanReadableFileSize) {
  const std::vector<std::pair<qint64, QString>> cases = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.00KB"},
      {1536, "1.50KB"},
      {3 * 1024 * 1024, "3.00MB"},
      {1LL << 40, "1.00TB"},
      {1LL << 50, "1.00PB"},
      {1LL << 60, "1024.00PB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(toHumanReadableFileSize(bytes), text) << bytes;
}

TEST(Format, WithoutNewlines) {
  EXPECT_EQ(withoutNewlines("a\r\nb\nc\rd"), "a  b c d");
}

TEST(HexColor, ToHexAndBack) {
  EXPECT_EQ(toHex(QColor::fromRgba(0xff1e88e5)), "#ff1e88e5");
  EXPECT_EQ(toHex(QColor::fromRgba(0x00000000)), "#00000000");
  EXPECT_EQ(fromHex("#80ff0000").rgba(), 0x80ff0000u);
  EXPECT_EQ(fromHex("ff0000").rgba(), 0xffff0000u);
  EXPECT_EQ(fromHex("#1e88e5").rgba(), 0xff1e88e5u);
  EXPECT_EQ(fromHex("1e#88e5").rgba(), 0xff1e88e5u);  // the first "#" wherever it stands
  for (const QString& bad : {QString("blue"), QString("#"), QString(""), QString("#12345g")}) {
    EXPECT_THROW(fromHex(bad), ColorFormatError) << bad.toStdString();
  }
}

// A stored theme colour that is not hexadecimal used to fail every start; the theme now falls
// back to the default colour and says why.
TEST(HexColor, ABadStoredThemeColourFallsBackToTheDefaultWithAnError) {
  test::LogCapture log;
  EXPECT_EQ(themeColorOrDefault(std::nullopt), defaultThemeColor());
  EXPECT_TRUE(log.errors().isEmpty());
  EXPECT_EQ(themeColorOrDefault(QString("#ff00ff00")).rgba(), 0xff00ff00u);
  EXPECT_EQ(themeColorOrDefault(QString("not a colour")), defaultThemeColor());
  ASSERT_EQ(log.errors().size(), 1);
  EXPECT_TRUE(log.errors().first().contains("theme colour"));
}

TEST(Files, ExtensionsAndSupportedAudio) {
  EXPECT_EQ(pathExtension("a/b.tar.gz"), ".gz");
  EXPECT_EQ(pathExtension("a/.hidden"), "");
  EXPECT_EQ(pathExtension("a.b/c"), "");
  EXPECT_EQ(pathExtension("song."), ".");
  EXPECT_FALSE(audio_codecs::isSupportedFile("a/b.FLAC"));
  EXPECT_TRUE(audio_codecs::isSupportedFile("a/b.opus"));
  EXPECT_TRUE(audio_codecs::isSupportedFile("a/b.ogg"));
  EXPECT_FALSE(audio_codecs::isSupportedFile("a/.mp3"));
  EXPECT_EQ(audio_codecs::supportedFileTypes(),
            (std::set<AudioCodec>{AudioCodec::flac, AudioCodec::m4a, AudioCodec::mp3}));
  EXPECT_EQ(extensionOf(AudioCodec::flac), ".flac");
  EXPECT_EQ(toString(AudioCodec::opus), "AudioCodec.opus");
}

TEST(Files, IsImage) {
  test::TempDir dir;
  EXPECT_TRUE(isImage(QFileInfo(dir.writeFile("cover.JPG"))));
  EXPECT_TRUE(isImage(QFileInfo(dir.writeFile("a.png"))));
  EXPECT_FALSE(isImage(QFileInfo(dir.writeFile("a.gif"))));
  EXPECT_FALSE(isImage(QFileInfo(dir.mkdir("folder.jpg"))));
}

TEST(SortedByMode, SortsByKeyThenByFurtherKeysInTheirOwnDirection) {
  struct Item {
    QString name;
    int year;
  };
  const std::vector<Item> items = {{"b", 2000}, {"B", 1990}, {"a", 2000}, {"c", 1990}};
  auto names = [](const std::vector<Item>& v) {
    QStringList out;
    for (const Item& i : v) out << i.name;
    return out;
  };
  EXPECT_EQ(
      names(sortedByMode(items, SortMode::asc, [](const Item& i) { return i.name; }).toList()),
      (QStringList{"B", "a", "b", "c"}));  // capitals first
  EXPECT_EQ(names(sortedByMode(items, SortMode::desc, [](const Item& i) { return i.year; })
                      .thenBy(SortMode::asc, [](const Item& i) { return i.name; })
                      .toList()),
            (QStringList{"a", "b", "B", "c"}));
  EXPECT_EQ(
      names(sortedByMode(items, SortMode::asc, [](const Item& i) { return i.year; }).toList()),
      (QStringList{"B", "c", "b", "a"}));  // stable for equal keys
  EXPECT_EQ(toString(SortMode::desc), "SortMode.desc");
  EXPECT_EQ(sortModeFromName("asc"), SortMode::asc);
  EXPECT_FALSE(sortModeFromName("ASC"));
}

TEST(Intersperse, PutsSeparatorsBetweenItems) {
  int calls = 0;
  auto sep = [&calls](int i) {
    ++calls;
    return QString("|%1").arg(i);
  };
  EXPECT_TRUE(intersperse(std::vector<QString>{}, sep).empty());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(intersperse(std::vector<QString>{"a"}, sep), std::vector<QString>{"a"});
  EXPECT_EQ(intersperse(std::vector<QString>{"a", "b", "c"}, sep),
            (std::vector<QString>{"a", "|0", "b", "|1", "c"}));
}

TEST(Layout, MediumWidthAndSecondaryGrey) {
  EXPECT_FALSE(isMedium(599.5));
  EXPECT_TRUE(isMedium(600));
  EXPECT_TRUE(isMediumDesktop(2000));
  EXPECT_EQ(lighterTextGray(true).rgba(), 0xff999999u);
  EXPECT_EQ(lighterTextGray(false).rgba(), 0xff888888u);
}
