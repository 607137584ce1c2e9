// The icons on a real desktop: every icon-only control of the tracks screen draws the glyph of
// its own code point from the icon fonts. Without a usable icon font they would all show the
// same empty box (or nothing), since their code points lie in a private-use range no other
// font covers.
#include <gtest/gtest.h>
#include <QHash>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

// The pixels of `image` that stand out from its most common colour (the button's background):
// the glyph's ink, faint ones (a disabled button's) included.
std::vector<bool> inkOf(const QImage& image) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) std::tie(background, most) = std::pair(it.key(), it.value());
  std::vector<bool> ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      ink.push_back(
          std::max({std::abs(qRed(p) - qRed(background)), std::abs(qGreen(p) - qGreen(background)),
                    std::abs(qBlue(p) - qBlue(background))}) > 40);
    }
  }
  return ink;
}

TEST_F(DesktopTest, EachIconButtonOfTheTracksScreenDrawsItsOwnGlyph) {
  session().seedLibrary({"tagged.flac", "bare.flac"});
  auto settings = DesktopSession::lightWindow({1100, 700});
  settings.lastActiveRootSection = QStringLiteral("tracks");
  const QRect window = session().startWithWindow(settings);
  session().movePointer({window.left() + window.width() / 2, window.bottom() - 10});

  const QStringList names{"Clear search", "Edit tags", "Deselect all", "Delete selected tracks",
                          "Play random"};
  std::vector<QRect> places;
  for (const QString& name : names) places.push_back(session().waitForControl(name));
  const QImage screen = session().settledScreenImage();
  session().screenshot("icons");

  // The 24 × 24 square at each control's middle: an icon of 20 or 24 pixels, and none of the
  // button's edge.
  std::vector<std::vector<bool>> glyphs;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const QRect square(places[i].center() - QPoint(12, 12), QSize(24, 24));
    glyphs.push_back(inkOf(screen.copy(square)));
    const auto inked = std::count(glyphs.back().begin(), glyphs.back().end(), true);
    EXPECT_GE(inked, 20) << names[int(i)].toStdString() << " shows no icon";
  }
  // Each pair unlike: the share of the ink of either that only one of them has.
  for (std::size_t a = 0; a < glyphs.size(); ++a) {
    for (std::size_t b = a + 1; b < glyphs.size(); ++b) {
      int either = 0, one = 0;
      for (std::size_t p = 0; p < glyphs[a].size(); ++p) {
        either += glyphs[a][p] || glyphs[b][p];
        one += glyphs[a][p] != glyphs[b][p];
      }
      EXPECT_GT(double(one), 0.2 * either) << names[int(a)].toStdString() << " and "
                                           << names[int(b)].toStdString() << " draw the same icon";
    }
  }
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
