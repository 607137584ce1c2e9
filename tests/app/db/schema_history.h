// Catalogue files as older versions of Sorvella left them, written from the recorded schema
// history (which column and index each version had), independently of the upgrade code.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/persistence/sql_value.h"

namespace sorvella::test {

struct HistoricColumn {
  QString table;
  QString name;
  QString definition;  // type and constraint text, as every version that has the column holds it
  int since;           // first version with the column
  platform::SqlValue sample;  // what the fixture stores in its one row; NULL: nothing
};

// Every table's columns in version-19 order, with their history.
const std::vector<HistoricColumn>& schemaHistory();
QStringList historicTables(int version);

// Writes a file at `version` (1 to 18): the tables, columns and indexes of that version, its
// user_version, and one row per table holding the samples of the columns it has.
void writeCatalogueAtVersion(const QString& path, int version);

// The value a column holds after the file at `version` was upgraded: the sample when the column
// existed and has one, else the column's default (NULL when it has none).
platform::SqlValue expectedAfterUpgrade(const HistoricColumn& column, int version);

}  // namespace sorvella::test
