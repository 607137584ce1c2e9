/*
 * Pins down the SQL text that a table description produces and the checks it makes on column
 * values. One sample table feeds the TableInfo tests, so a change to it changes their expected
 * strings and failing names. A column left out of the values is treated differently from one set
 * to null, and the last test checks the same distinction in ColumnValue.
 */
#include <gtest/gtest.h>

#include "platform/persistence/column_value.h"
#include "platform/persistence/table_info.h"

using namespace sorvella::platform;

namespace {
// The validation cases rest on how the columns differ: id may be left out but not null, name must
// be given on insert, and note may be null or left out.
TableInfo sample() {
  TableInfo t;
  t.name = "things";
  t.primaryKey = "id";
  t.columns = {
      {"id", SqlType::Integer, false, false, true, "NOT NULL PRIMARY KEY AUTOINCREMENT", ""},
      {"name", SqlType::Text, false, true, false, "NOT NULL", ""},
      {"note", SqlType::Text, true, false, false, "", ""},
  };
  t.tableConstraints = {"UNIQUE(name)"};
  return t;
}
}  // namespace

TEST(TableInfo, CreateStatementHasTheExactForm) {
  EXPECT_EQ(sample().createStatement(),
            "CREATE TABLE IF NOT EXISTS \"things\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
            "AUTOINCREMENT, \"name\" TEXT NOT NULL, \"note\" TEXT, UNIQUE(name));");
}

TEST(TableInfo, ValidationNamesEveryFailingField) {
  const TableInfo t = sample();
  struct Case {
    ColumnValues values;
    bool insert;
    QStringList failing;
  };
  // The same values can fail as an insert and pass as an update: note alone lacks name on insert,
  // while an update may leave name out.
  const std::vector<Case> cases = {
      {{{"note", SqlValue(QString("x"))}}, true, {"name"}},
      {{{"note", SqlValue(QString("x"))}}, false, {}},
      {{{"name", SqlValue()}}, false, {"name"}},
      {{{"id", SqlValue()}, {"name", SqlValue()}}, true, {"id", "name"}},
      {{{"name", SqlValue(QString("a"))}, {"note", SqlValue()}}, true, {}},
      {{{"bogus", SqlValue(qint64(1))}, {"name", SqlValue(QString("a"))}}, true, {"bogus"}},
  };
  for (const auto& c : cases) {
    try {
      t.validate(c.values, c.insert);
      // Reached only when validate did not throw, so a case that lists failing fields fails here.
      EXPECT_TRUE(c.failing.isEmpty()) << c.failing.join(",").toStdString();
    } catch (const InvalidDataError& e) {
      EXPECT_EQ(e.fields(), c.failing);
    }
  }
}

TEST(TableInfo, UpsertNamesOnlyTheGivenColumns) {
  const TableInfo t = sample();
  // note is null but still given, so it gets a placeholder; id is left out and so is not named.
  ColumnValues v = {{"name", SqlValue(QString("a"))}, {"note", SqlValue()}};
  EXPECT_EQ(t.insertSql(v, "name", {"note"}),
            "INSERT INTO \"things\" (\"name\", \"note\") VALUES (?, ?) ON CONFLICT(\"name\") DO "
            "UPDATE SET \"note\" = excluded.\"note\"");
  // The condition goes in as written, so its placeholder comes third, after the two SET values.
  EXPECT_EQ(t.updateSql(v, "\"id\" = ?"),
            "UPDATE \"things\" SET \"name\" = ?, \"note\" = ? WHERE \"id\" = ?");
}

TEST(ColumnValue, DistinguishesAbsentNullAndValue) {
  EXPECT_FALSE(ColumnValue<int>().present());
  EXPECT_TRUE(ColumnValue<int>::null().present());
  EXPECT_TRUE(ColumnValue<int>::null().isNull());
  EXPECT_EQ(ColumnValue<int>(3).value(), 3);
  EXPECT_NE(ColumnValue<int>(), ColumnValue<int>::null());
  EXPECT_EQ(ColumnValue<int>(3).toString(), "Value(3)");
  EXPECT_EQ(ColumnValue<int>::null().toString(), "Value(null)");
  EXPECT_EQ(ColumnValue<int>().toString(), "Value.absent()");
}
