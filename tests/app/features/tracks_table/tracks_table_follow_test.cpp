// Following one computation of the tracks table's rows with the next by track id, over a model
// whose every signal a tester and a mirror of the rows check.
#include <gtest/gtest.h>

#include <QAbstractListModel>

#include "features/tracks_table/tracks_table_follow.h"
#include "tests/harness/model_mirror.h"

using namespace sorvella;
using sorvella::test::ModelMirror;
using Told = ModelMirror::Told;

namespace {

// Rows read as "id:title".
class RowsModel : public QAbstractListModel {
 public:
  // A valid parent has no children, which keeps the list flat as Qt expects of a list model.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : rows.size();
  }
  // Answers only the display role of a row that exists; anything else gives an invalid QVariant.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !rows.contains(index.row())) return {};
    const Track& t = rows.at(index.row());
    return QString::number(t.id) + ":" + QString(t.title);
  }
  // Set directly by the test for the starting rows, then handed to followRowsById, which changes
  // this same object when it follows.
  TrackRows rows;
};

// A catalogue of its own (as a reload makes) listing "id" or "id:title" in that order.
TrackRows rowsOf(const QStringList& shown) {
  QList<Track> tracks;
  for (const QString& s : shown) {
    Track t;
    // The id also makes the path, so "2" and "2:Z" are the same file and differ in the title
    // alone. Without a colon the title is "T", so a bare id listed before and after has equal
    // values.
    t.id = s.section(':', 0, 0).toLongLong();
    t.title = s.contains(':') ? s.section(':', 1) : QStringLiteral("T");
    t.path = "/music/" + s.section(':', 0, 0) + ".flac";
    tracks << t;
  }
  // Listed in reverse catalogue order, so rows and catalogue places differ.
  std::reverse(tracks.begin(), tracks.end());
  auto reversed = std::make_shared<const TracksTableIndex>(tracks, 1);
  auto order = std::make_shared<std::vector<int>>();
  // Counting down undoes the reversal: shown a, b, c gives the catalogue c, b, a and the order 2,
  // 1, 0, which reads a, b, c again. An empty list gives an empty order.
  for (int i = int(shown.size()) - 1; i >= 0; --i) order->push_back(i);
  return TrackRows(reversed, order);
}

// Both ends are included, so numbered(1, 10).mid(0, 2) + numbered(4, 10) is the ten rows without
// 3.
QStringList numbered(int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i) out << QString::number(i);
  return out;
}

TEST(TracksTableFollowTest, RowsFollowByIdOrNotAtAll) {
  const QStringList ten = numbered(1, 10);
  QStringList sparse;
  // Three of these ids do not fit in 32 bits and the gaps between them are huge, so following must
  // not count on small or dense ids.
  for (qint64 id : {7LL, 1LL << 40, 3LL << 40, 5LL << 40}) sparse << QString::number(id);
  struct Case {
    const char* name;
    QStringList before;
    QStringList after;
    // None: not followed, the rows stay as they were.
    std::optional<Told> told;
  };
  // A row that moves with a new value counts as moved and as changed. In "several at once" 2 is
  // removed, 11 and 12 are inserted, 8 moves up, and 8 and 9 have new titles: 2 inserted, 1
  // removed, 1 moved, 2 changed.
  const std::vector<Case> cases = {
      {"a row above removed", ten, numbered(1, 10).mid(0, 2) + numbered(4, 10), Told{.removed = 1}},
      {"the last row removed", ten, numbered(1, 9), Told{.removed = 1}},
      {"neighbouring rows removed", ten, numbered(1, 3) + numbered(7, 10), Told{.removed = 3}},
      {"a row inserted", ten, numbered(1, 4) + QStringList{"11"} + numbered(5, 10),
       Told{.inserted = 1}},
      {"rows inserted first and last", ten, QStringList{"11", "12"} + ten + QStringList{"13"},
       Told{.inserted = 3}},
      {"a row sorted far down", ten, numbered(1, 1) + numbered(3, 10) + QStringList{"2:Z"},
       Told{.moved = 1, .changed = 1}},
      {"a row sorted far up", ten, QStringList{"9:A"} + numbered(1, 8) + QStringList{"10"},
       Told{.moved = 1, .changed = 1}},
      {"two neighbours swapped", ten, numbered(1, 4) + QStringList{"6", "5"} + numbered(7, 10),
       Told{.moved = 1}},
      {"a value changed in place", ten, numbered(1, 4) + QStringList{"5:New"} + numbered(6, 10),
       Told{.changed = 1}},
      {"several at once", ten,
       QStringList{"8:Up", "1", "3", "11"} + numbered(4, 7) + QStringList{"9:X", "10", "12"},
       Told{.inserted = 2, .removed = 1, .moved = 1, .changed = 2}},
      {"sparse ids", sparse, QStringList{sparse[0], sparse[2], sparse[1] + ":Z", sparse[3]},
       Told{.moved = 1, .changed = 1}},
      {"nothing changed", ten, ten, Told{}},
      // A new order, a new search: not worth following.
      {"every row in another order", numbered(1, 80),
       [] {
         // Reversed, no two of the 80 rows keep their relative order, so at most one could stay
         // put while 79 move.
         QStringList r = numbered(1, 80);
         std::reverse(r.begin(), r.end());
         return r;
       }(),
       std::nullopt},
      {"no track in common", ten, numbered(11, 20), std::nullopt},
      {"an id twice among the rows that differ", ten,
       numbered(1, 3) + QStringList{"11", "11"} + numbered(5, 10), std::nullopt},
      {"none before", {}, ten, std::nullopt},
      {"none after", ten, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowsModel model;
    TrackIdsByPlace ids;
    model.rows = rowsOf(c.before);
    ModelMirror mirror(model, [](const QModelIndex& i) { return i.data().toString(); });
    const QStringList shown = mirror.now();
    const TrackRows next = rowsOf(c.after);
    const std::optional<FollowedRows> done = followRowsById(model, model.rows, next, ids);
    // Fatal on a mismatch, since the checks below dereference both optionals.
    ASSERT_EQ(done.has_value(), c.told.has_value());
    EXPECT_EQ(mirror.rows(), mirror.now()) << "the signals told other rows";
    if (!done) {
      EXPECT_EQ(mirror.now(), shown);
      EXPECT_EQ(mirror.take(), Told{});
      continue;
    }
    EXPECT_TRUE(model.rows == next) << "the rows are not the ones followed to";
    // Comparing the whole Told also covers resets, which no case here expects.
    EXPECT_EQ(mirror.take(), *c.told);
    // The returned counts must agree with the signals the mirror counted, not just with the final
    // rows.
    EXPECT_EQ(done->removed, c.told->removed);
    EXPECT_EQ(done->inserted, c.told->inserted);
    EXPECT_EQ(done->moved, c.told->moved);
    EXPECT_EQ(done->changed, c.told->changed);
  }
}

}  // namespace
