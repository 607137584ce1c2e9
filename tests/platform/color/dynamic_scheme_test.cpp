/*
 * Checks the colour code against known answers: whole schemes against a table of stored hex
 * values, and the colour coordinates and contrast functions against single numbers.
 * referenceRows() turns the table into rows of seed, light or dark flag and expected text per
 * role. The scheme test builds one scheme per row and compares it as text through hex(). Colours
 * have to match exactly, while most floating-point results get a tolerance.
 */
#include "platform/color/dynamic_scheme.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include "tests/harness/temp_dir.h"

namespace sorvella::platform::color {
namespace {

// Drops the alpha byte and pads with zeros to six lower-case digits: 0xFF0000FF gives "#0000ff".
// The table's cells are compared as text, so they need the same form.
QString hex(Argb argb) { return QStringLiteral("#%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

Argb parseHex(const QString& text) { return 0xFF000000u | text.mid(1).toUInt(nullptr, 16); }

struct ReferenceRow {
  Argb seed;
  bool dark;
  std::map<std::string, QString> roles;
};

std::vector<ReferenceRow> referenceRows() {
  QFile file(sorvella::test::fixturePath("theme/fidelity_schemes.tsv"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  const QStringList header = in.readLine().split('\t');
  std::vector<ReferenceRow> rows;
  while (!in.atEnd()) {
    const QStringList cells = in.readLine().split('\t');
    // A line with a different number of cells than the header, such as an empty last line, is
    // skipped without a message. The row count asserted in the test catches rows lost this way.
    if (cells.size() != header.size()) continue;
    ReferenceRow row{parseHex(cells[0]), cells[1] == "dark", {}};
    // The first two columns are seed and mode; from the third on, the header names the role.
    for (int i = 2; i < cells.size(); ++i) row.roles[header[i].toStdString()] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

// Every role of every seed of the reference table, light and dark.
TEST(FidelitySchemeTest, MatchesTheReferenceTable) {
  const auto rows = referenceRows();
  // With no rows the loop below would pass without comparing anything.
  ASSERT_EQ(rows.size(), 30u);
  for (const auto& row : rows) {
    const ColorScheme scheme = fidelityScheme(row.seed, row.dark);
    for (const auto& [role, expected] : row.roles) {
      ASSERT_TRUE(scheme.roles.count(role)) << role;
      EXPECT_EQ(hex(scheme.role(role)), expected)
          << "seed " << hex(row.seed).toStdString() << (row.dark ? " dark " : " light ") << role;
    }
  }
}

TEST(FidelitySchemeTest, PrimaryContainerIsTheSeedWhereContrastAllows) {
  EXPECT_EQ(fidelityScheme(0xFF2196F3, false).role("primaryContainer"), 0xFF2196F3u);
  EXPECT_EQ(fidelityScheme(0xFF2196F3, true).role("primaryContainer"), 0xFF2196F3u);
}

TEST(HctTest, RoundTripsSrgbColours) {
  for (Argb argb : {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF2196F3u, 0xFF808000u}) {
    const Hct hct = Hct::fromArgb(argb);
    EXPECT_EQ(Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb(), argb) << hex(argb).toStdString();
  }
}

TEST(HctTest, KnownCoordinates) {
  // Pure red: hue 27.4, chroma 113.4, tone 53.2 in the published definition.
  const Hct red = Hct::fromArgb(0xFFFF0000);
  EXPECT_NEAR(red.hue(), 27.408, 0.01);
  EXPECT_NEAR(red.chroma(), 113.358, 0.01);
  EXPECT_NEAR(red.tone(), 53.233, 0.01);
  // A chroma beyond the gamut gives the most colourful colour of that hue and tone.
  const Hct clipped = Hct::from(27.408, 400, 53.233);
  EXPECT_NEAR(clipped.chroma(), 113.358, 0.5);
}

TEST(ContrastTest, RatiosOfTones) {
  EXPECT_NEAR(contrast::ratioOfTones(100, 0), 21.0, 1e-9);
  EXPECT_NEAR(contrast::ratioOfTones(50, 50), 1.0, 1e-9);
  // Nothing is lighter than tone 100, so lighter() answers -1, while darkerUnsafe() answers with
  // the end of the scale, 0.
  EXPECT_EQ(contrast::lighter(100, 4.5), -1.0);
  EXPECT_EQ(contrast::darkerUnsafe(0, 4.5), 0.0);
  EXPECT_GE(contrast::ratioOfTones(contrast::darker(90, 7), 90), 7.0 - 0.05);
}

}  // namespace
}  // namespace sorvella::platform::color
