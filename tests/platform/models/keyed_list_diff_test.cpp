/*
 * Drives applyKeyedList() through a small list model and checks both the final rows and the
 * signals sent on the way. A case loads its old rows into RowsModel, attaches a SignalMirror that
 * replays the signals on its own copy, and applies the new rows. Model, mirror, reported counts
 * and persistent indexes are then compared with the case. The mirror copies the rows when it is
 * built, so it has to be attached after the old rows are set and before apply().
 */
#include "platform/models/keyed_list_diff.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QPersistentModelIndex>
#include <map>

namespace sorvella::platform {
namespace {

// The id is the key and the value is the content. Equality compares both, so two rows with the
// same id and different values are one row that changed.
struct Row {
  int id = 0;
  QString value;
  bool operator==(const Row&) const = default;
};

class RowsModel : public QAbstractListModel {
 public:
  QList<Row> rows;
  int rowCount(const QModelIndex& parent = {}) const override {
    // A list has no children, so a valid parent has to report 0 rows.
    return parent.isValid() ? 0 : int(rows.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return rows[index.row()].value;
  }
  KeyedListUpdate apply(QList<Row> next) {
    return applyKeyedList(*this, rows, std::move(next), [](const Row& r) { return r.id; },
                          {Qt::DisplayRole});
  }
};

// A view's copy of the rows, kept only from the signals: it must end equal to the model.
struct SignalMirror {
  QList<Row> rows;
  int moveSignals = 0;
  int changedWithoutChange = 0;

  explicit SignalMirror(RowsModel& m) : rows(m.rows) {
    QObject::connect(&m, &QAbstractItemModel::rowsInserted,
                     [this, &m](const QModelIndex&, int first, int last) {
                       // The signal carries only positions, so the content is read from the model,
                       // which must already hold the new rows at first to last. Going upwards puts
                       // each row straight at its final index.
                       for (int i = first; i <= last; ++i) rows.insert(i, m.rows[i]);
                     });
    QObject::connect(
        &m, &QAbstractItemModel::rowsRemoved,
        [this](const QModelIndex&, int first, int last) { rows.remove(first, last - first + 1); });
    QObject::connect(&m, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                       // The replay below handles one row per signal, so a move of a longer run
                       // fails here.
                       ASSERT_EQ(first, last);
                       // Qt gives the destination as counted before the row is taken out, while
                       // QList::move() wants the final index. Moving the first of six rows to the
                       // end arrives as first 0, to 6 and becomes move(0, 5); moving the last to
                       // the top is 5 to 0 and needs no correction.
                       rows.move(first, to > first ? to - 1 : to);
                       ++moveSignals;
                     });
    QObject::connect(&m, &QAbstractItemModel::dataChanged,
                     [this, &m](const QModelIndex& a, const QModelIndex& b) {
                       for (int i = a.row(); i <= b.row(); ++i) {
                         // Counts rows announced as changed although the mirror already held the
                         // same content.
                         if (rows[i] == m.rows[i]) ++changedWithoutChange;
                         rows[i] = m.rows[i];
                       }
                     });
    // A reset says nothing about what changed, so the whole list is copied again.
    QObject::connect(&m, &QAbstractItemModel::modelReset, [this, &m] { rows = m.rows; });
  }
};

// Keeps the order and any duplicates of the ids; {1, 2} gives the values "v1" and "v2".
QList<Row> rowsOf(std::initializer_list<int> ids, const QString& value = QStringLiteral("v")) {
  QList<Row> out;
  for (int id : ids) out.append({id, value + QString::number(id)});
  return out;
}

QList<Row> withValue(QList<Row> rows, int id, const QString& value) {
  for (Row& r : rows)
    if (r.id == id) r.value = value;
  return rows;
}

// Both ends are included, and the values have the same form as the default ones of rowsOf().
QList<Row> range(int from, int to) {
  QList<Row> out;
  for (int i = from; i <= to; ++i) out.append({i, QStringLiteral("v%1").arg(i)});
  return out;
}

QList<Row> reversed(QList<Row> rows) {
  std::reverse(rows.begin(), rows.end());
  return rows;
}

struct Case {
  const char* name;
  QList<Row> before;
  QList<Row> after;
  KeyedListUpdate expected;
};

TEST(KeyedListDiff, EmitsTheFewestSignalsThatBringTheOldListToTheNew) {
  const QList<Row> six = rowsOf({1, 2, 3, 4, 5, 6});
  // In the combined case, 3 and 6 go and 7 and 8 come. What stays goes from 1, 2, 4, 5 to 5, 1, 2,
  // 4, which takes a single move of 5, and row 2 gets a new value.
  const std::vector<Case> cases = {
      {"both empty", {}, {}, {}},
      {"filled from empty", {}, rowsOf({1, 2, 3}), {.inserted = 3}},
      {"emptied", rowsOf({1, 2, 3}), {}, {.removed = 3}},
      {"insert in the middle", rowsOf({1, 2, 3}), rowsOf({1, 4, 5, 2, 3}), {.inserted = 2}},
      {"insert at both ends", rowsOf({2, 3}), rowsOf({1, 2, 3, 4}), {.inserted = 2}},
      {"remove runs", six, rowsOf({1, 4, 6}), {.removed = 3}},
      {"first row to the end", six, rowsOf({2, 3, 4, 5, 6, 1}), {.moved = 1}},
      {"last row to the top", six, rowsOf({6, 1, 2, 3, 4, 5}), {.moved = 1}},
      {"one row a few places down", six, rowsOf({1, 3, 4, 2, 5, 6}), {.moved = 1}},
      {"two rows swap", six, rowsOf({1, 5, 3, 4, 2, 6}), {.moved = 2}},
      {"one value changed", six, withValue(six, 4, "new"), {.changed = 1}},
      {"changed, moved, removed and inserted at once",
       six,
       withValue(rowsOf({7, 5, 1, 2, 4, 8}), 2, "new"),
       {.removed = 2, .inserted = 2, .moved = 1, .changed = 1}},
      {"the played row moves up a most-played order",
       range(1, 500),
       [] {
         QList<Row> r = range(1, 500);
         // Index 300 holds id 301. It lands at index 10, between ids 10 and 11, so one row both
         // moves and changes.
         Row played = r.takeAt(300);
         played.value = "played";
         r.insert(10, played);
         return r;
       }(),
       {.moved = 1, .changed = 1}},
      {"regrouped: no key in common", rowsOf({1, 2, 3}), rowsOf({4, 5, 6}), {.reset = true}},
      {"a new order of a long list", range(1, 200), reversed(range(1, 200)), {.reset = true}},
      {"a key twice in the new list", rowsOf({1, 2, 3}), rowsOf({1, 2, 2, 3}), {.reset = true}},
      {"a key twice in the old list", rowsOf({1, 1, 2}), rowsOf({1, 2}), {.reset = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowsModel model;
    model.rows = c.before;
    // Watches the model for breaches of the item model rules during apply(); in this mode it logs
    // warnings and does not fail the test.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    SignalMirror mirror(model);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // A persistent index stands for a view's current item or selection.
    std::map<int, QPersistentModelIndex> kept;
    // When an id occurs twice the later row wins. That happens only in a case that expects a
    // reset, where these indexes are not looked at.
    for (int i = 0; i < model.rows.size(); ++i) kept[model.rows[i].id] = model.index(i);

    const KeyedListUpdate got = model.apply(c.after);

    EXPECT_EQ(model.rows, c.after);
    EXPECT_EQ(mirror.rows, c.after);
    EXPECT_EQ(got.reset, c.expected.reset);
    EXPECT_EQ(resets, c.expected.reset ? 1 : 0);
    EXPECT_EQ(got.removed, c.expected.removed);
    EXPECT_EQ(got.inserted, c.expected.inserted);
    EXPECT_EQ(got.moved, c.expected.moved);
    EXPECT_EQ(mirror.moveSignals, c.expected.moved);
    EXPECT_EQ(got.changed, c.expected.changed);
    EXPECT_EQ(mirror.changedWithoutChange, 0);
    // The persistent indexes are checked only when rows were updated one by one.
    if (c.expected.reset) continue;
    for (const auto& [id, index] : kept) {
      const bool stays = std::any_of(c.after.begin(), c.after.end(),
                                     [id = id](const Row& r) { return r.id == id; });
      // An index has to survive exactly when its id is in the new list. The assertion also keeps
      // an invalid index, whose row is -1, from being used below.
      ASSERT_EQ(index.isValid(), stays) << id;
      if (stays) {
        EXPECT_EQ(model.rows[index.row()].id, id);
      }
    }
  }
}

TEST(KeyedListDiff, AnUnchangedListEmitsNothing) {
  RowsModel model;
  model.rows = rowsOf({1, 2, 3});
  int signalsSeen = 0;
  // These two signals have the same parameter types and fit in one list; the others differ and are
  // connected separately.
  for (auto s : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    QObject::connect(&model, s, [&] { ++signalsSeen; });
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++signalsSeen; });
  QObject::connect(&model, &QAbstractItemModel::rowsMoved, [&] { ++signalsSeen; });
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++signalsSeen; });
  // The new list is built separately, so the rows are equal by value.
  EXPECT_FALSE(model.apply(rowsOf({1, 2, 3})).any());
  EXPECT_EQ(signalsSeen, 0);
}

}  // namespace
}  // namespace sorvella::platform
