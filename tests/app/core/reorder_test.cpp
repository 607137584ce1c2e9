// Where a dragged row lands in the editors' lists.
#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include "core/reorder.h"

using namespace sorvella;

TEST(ReorderTest, ADroppedRowTakesThePlaceItWasDroppedAt) {
  struct Case {
    int from, to;
    QString after;
  };
  // Drop indexes count the gaps of the list before the move: below the old place, one too high.
  const std::vector<Case> cases{
      {0, 10, "1234567890"}, {9, 0, "9012345678"},  {0, 1, "0123456789"}, {0, 2, "1023456789"},
      {3, 3, "0123456789"},  {3, 4, "0123456789"},  {4, 2, "0142356789"}, {0, 99, "1234567890"},
      {-1, 3, "0123456789"}, {10, 0, "0123456789"},
  };
  const QList<QChar> digits{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  for (const Case& c : cases) {
    const QList<QChar> moved = reorderedList(digits, c.from, c.to);
    EXPECT_EQ(QString(moved.data(), moved.size()), c.after) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(reorderedIndex(0, 10), 9);
  EXPECT_EQ(reorderedIndex(9, 0), 0);
}
