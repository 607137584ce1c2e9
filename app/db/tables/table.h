// Typed tables over the persistence layer.
//
// Each table class lists its columns once, in table order: the SQL name, the row field and the
// partial-row field that hold the column, its constraint text, default and flags. Everything
// else comes from that list through `Table`: the table metadata (and with it the exact table
// definition statement), row mapping with an optional prefix, column values, validation, text
// forms, hashes, copyWith and the common statements. All SQL text is built from the list; every
// value is a bound parameter.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/compact_optional.h"
#include "core/media_location.h"
#include "core/path_text.h"
#include "platform/persistence/column_value.h"
#include "platform/persistence/connection.h"
#include "platform/persistence/sql_value.h"
#include "platform/persistence/statement.h"
#include "platform/persistence/table_info.h"
#include "state/playlist_mode.h"

namespace sorvella::db {

using platform::ColumnValue;
using platform::ColumnValues;
using platform::Connection;
using platform::SqlValue;
using platform::Statement;
using platform::TableInfo;

// ------------------------------------------------------------------------- stored forms

inline MediaLocation enumFromIndex(MediaLocation, qint64 index) {
  return mediaLocationFromIndex(index);
}
inline PlaylistMode enumFromIndex(PlaylistMode, qint64 index) {
  return playlistModeFromIndex(index);
}

// How a field's value is stored, read back, shown and hashed.
template <typename T>
struct StoredForm;

template <>
struct StoredForm<qint64> {
  static constexpr platform::SqlType type = platform::SqlType::Integer;
  static SqlValue encode(qint64 v) { return v; }
  static qint64 decode(const Statement& s, int i) { return s.intAt(i); }
  static QString text(qint64 v) { return QString::number(v); }
  static size_t hash(qint64 v) { return ::qHash(v); }
};

template <>
struct StoredForm<double> {
  static constexpr platform::SqlType type = platform::SqlType::Real;
  static SqlValue encode(double v) { return v; }
  static double decode(const Statement& s, int i) { return s.realAt(i); }
  static QString text(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
  static size_t hash(double v) { return ::qHash(v); }
};

template <>
struct StoredForm<QString> {
  static constexpr platform::SqlType type = platform::SqlType::Text;
  static SqlValue encode(const QString& v) { return v; }
  static QString decode(const Statement& s, int i) { return s.textAt(i); }
  static QString text(const QString& v) { return v; }
  static size_t hash(const QString& v) { return ::qHash(v); }
};

template <>
struct StoredForm<QByteArray> {
  static constexpr platform::SqlType type = platform::SqlType::Blob;
  static SqlValue encode(const QByteArray& v) { return v; }
  static QByteArray decode(const Statement& s, int i) { return s.blobAt(i); }
  static QString text(const QByteArray& v) {
    QStringList bytes;
    bytes.reserve(v.size());
    for (char b : v) bytes << QString::number(static_cast<unsigned char>(b));
    return '[' + bytes.join(QStringLiteral(", ")) + ']';
  }
  static size_t hash(const QByteArray& v) { return ::qHash(v); }
};

// Date-times are whole seconds since the Unix epoch; the fraction is dropped (towards the
// earlier second) and the value reads back as a local date-time.
template <>
struct StoredForm<QDateTime> {
  static constexpr platform::SqlType type = platform::SqlType::Integer;
  static qint64 seconds(const QDateTime& v) {
    const qint64 ms = v.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  }
  static SqlValue encode(const QDateTime& v) { return seconds(v); }
  static QDateTime decode(const Statement& s, int i) {
    return QDateTime::fromSecsSinceEpoch(s.intAt(i), Qt::LocalTime);
  }
  static QString text(const QDateTime& v) {
    return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  }
  static size_t hash(const QDateTime& v) { return ::qHash(v); }
};

// Enumerations are stored by their declaration index; any other stored number fails the read.
template <typename E>
requires std::is_enum_v<E>
struct StoredForm<E> {
  static constexpr platform::SqlType type = platform::SqlType::Integer;
  static SqlValue encode(E v) { return static_cast<qint64>(v); }
  static E decode(const Statement& s, int i) { return enumFromIndex(E{}, s.intAt(i)); }
  static QString text(E v) { return toString(v); }
  static size_t hash(E v) { return ::qHash(static_cast<int>(v)); }
};

template <typename T>
QString valueText(const std::optional<T>& v) {
  return v ? StoredForm<T>::text(*v) : QStringLiteral("null");
}
template <typename T>
QString valueText(const T& v) {
  return StoredForm<T>::text(v);
}
// A partial-row field: "Value(x)", "Value(null)" or "Value.absent()".
template <typename T>
QString valueText(const ColumnValue<T>& v) {
  if (!v.present()) return QStringLiteral("Value.absent()");
  return QStringLiteral("Value(") + valueText(v.value()) + ')';
}

inline size_t hashCombine(size_t seed, size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// ------------------------------------------------------------------------------ columns

enum ColumnFlag : unsigned {
  kRequiredOnInsert = 1u,
  kAutoIncrement = 2u,
};

struct NoCompanion {};

template <typename T>
struct Unwrapped {
  using type = T;
  static constexpr bool nullable = false;
};
template <typename T>
struct Unwrapped<std::optional<T>> {
  using type = T;
  static constexpr bool nullable = true;
};
template <typename M>
requires CompactOptional<M>
struct Unwrapped<M> {
  using type = typename M::value_type;
  static constexpr bool nullable = true;
};
template <>
struct Unwrapped<SharedText> {
  using type = QString;
  static constexpr bool nullable = false;
};
template <>
struct Unwrapped<PathText> {
  using type = QString;
  static constexpr bool nullable = false;
};
template <>
struct Unwrapped<PackedText> {
  using type = QString;
  static constexpr bool nullable = false;
};

// One column: its SQL name, the row field (an optional, plain or compact, for a nullable
// column) and the partial-row field that hold it, and its definition.
template <typename Row, typename Companion, typename M>
struct Field {
  using Value = typename Unwrapped<M>::type;
  using Stored = M;
  static constexpr bool nullable = Unwrapped<M>::nullable;

  const char* column;
  const char* name;
  Stored Row::*row;
  ColumnValue<Value> Companion::*companion;
  const char* constraint;
  const char* defaultSql;
  unsigned flags;
};

template <typename Row, typename M, typename Companion>
constexpr auto column(const char* sqlName, const char* fieldName, M Row::*row,
                      ColumnValue<typename Unwrapped<M>::type> Companion::*companion,
                      const char* constraint = "", const char* defaultSql = "",
                      unsigned flags = 0) {
  return Field<Row, Companion, M>{sqlName,    fieldName,  row,  companion,
                                  constraint, defaultSql, flags};
}

// A column of a table that has no partial row.
template <typename Row, typename M>
constexpr auto column(const char* sqlName, const char* fieldName, M Row::*row, std::nullptr_t,
                      const char* constraint = "", const char* defaultSql = "",
                      unsigned flags = 0) {
  return Field<Row, NoCompanion, M>{sqlName,    fieldName,  row,  nullptr,
                                    constraint, defaultSql, flags};
}

// -------------------------------------------------------------------------------- table

// Base of the table classes. `D` provides `tableName`, `rowName`, `companionName`, `fields` and,
// where they differ from the defaults here, `primaryKey` and `tableConstraints`.
template <typename D, typename RowT, typename CompanionT = NoCompanion>
class Table {
 public:
  using Row = RowT;
  using Companion = CompanionT;

  static constexpr const char* primaryKey = "id";
  static constexpr std::array<const char*, 0> tableConstraints{};

  static const TableInfo& info();
  static QString createStatement() { return info().createStatement(); }

  // Maps one result row, each column under its name or under "prefix.name". Resolves the
  // column positions on every call: a loop over many rows uses a Reader.
  static Row map(const Statement& s, const QString& prefix = {}) { return Reader(prefix).read(s); }

  // Reads rows of one query: resolves the column positions at the first row and then reads
  // every row by position.
  class Reader {
   public:
    explicit Reader(QString prefix = {}) : prefix_(std::move(prefix)) {}
    Row read(const Statement& s);

   private:
    QString prefix_;
    std::vector<int> positions_;
  };

  // Every row of a query, mapped.
  static std::vector<Row> select(Connection& c, const QString& sql,
                                 const std::vector<SqlValue>& args = {},
                                 const QString& prefix = {});
  // The first row of a query, or none.
  static std::optional<Row> selectFirst(Connection& c, const QString& sql,
                                        const std::vector<SqlValue>& args = {},
                                        const QString& prefix = {});
  // The whole table.
  static std::vector<Row> all(Connection& c) {
    return select(c, QStringLiteral("SELECT * FROM \"%1\"").arg(QLatin1String(D::tableName)));
  }

  // Every column in table order; a null of a nullable column is left out when asked, else NULL.
  static ColumnValues columnsOf(const Row& row, bool nullsLeftOut);
  // The present fields only, in table order; a present null as NULL.
  static ColumnValues columnsOf(const Companion& companion);

  // Fails with InvalidDataError naming every failing column: a present null for a NOT NULL
  // column, and on an insert a missing column that the insert must give.
  static void validate(const Companion& companion, bool isInsert);

  // The stored values of the present fields, in table order (a present null as NULL), after
  // what `out` holds: the arguments of an insert of those columns.
  static void appendPresent(const Companion& companion, std::vector<SqlValue>& out);

  // Inserts one partial row; returns its row id.
  static qint64 insert(Connection& c, const Companion& companion);
  // Inserts rows in one transaction, each followed by `conflictClause` (fixed SQL, may be empty).
  // The statement is built and prepared once per set of present columns.
  static void insertAll(Connection& c, std::span<const Companion> rows,
                        const QString& conflictClause = {});
  // Writes the present fields of `companion` to the rows matching `where` (fixed SQL whose
  // `?` parameters take `whereArgs`); returns the number of changed rows.
  static int update(Connection& c, const Companion& companion, const QString& where,
                    const std::vector<SqlValue>& whereArgs = {});
  // Writes a whole row back over the row with the same primary key: every other column, nulls
  // included.
  static int replace(Connection& c, const Row& row);
  static int deleteWhere(Connection& c, const QString& where,
                         const std::vector<SqlValue>& args = {});

  static QString text(const Row& row);
  static QString text(const Companion& companion);
  static size_t hash(const Row& row, size_t seed);
  // A copy with the present fields of `changes`: a present null clears a nullable field and
  // keeps a field that may not be null; an absent field keeps its value.
  static Row copyWith(const Row& row, const Companion& changes);

 private:
  static constexpr size_t count() {
    return std::tuple_size_v<std::remove_cvref_t<decltype(D::fields)>>;
  }
  template <typename F>
  static void forEachField(F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, D::fields);
  }
  template <typename F>
  static void forEachIndexed(F&& f) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      (f(std::get<I>(D::fields), I), ...);
    }
    (std::make_index_sequence<count()>{});
  }
  static quint64 presentMask(const Companion& companion);
  static QString insertSql(quint64 mask, const QString& conflictClause);
  static QString qualified(const char* column) {
    return QLatin1String(D::tableName) + '.' + QLatin1String(column);
  }
};

// ------------------------------------------------------------------------ implementation

template <typename D, typename R, typename C>
const TableInfo& Table<D, R, C>::info() {
  static const TableInfo table = [] {
    TableInfo t;
    t.name = QLatin1String(D::tableName);
    t.primaryKey = QLatin1String(D::primaryKey);
    forEachField([&](const auto& f) {
      using F = std::remove_cvref_t<decltype(f)>;
      platform::ColumnInfo col;
      col.name = QLatin1String(f.column);
      col.type = StoredForm<typename F::Value>::type;
      col.nullable = F::nullable;
      col.requiredOnInsert = (f.flags & kRequiredOnInsert) != 0;
      col.autoIncrement = (f.flags & kAutoIncrement) != 0;
      col.constraint = QLatin1String(f.constraint);
      col.defaultSql = QLatin1String(f.defaultSql);
      t.columns.push_back(std::move(col));
    });
    for (const char* constraint : D::tableConstraints)
      t.tableConstraints << QLatin1String(constraint);
    return t;
  }();
  return table;
}

template <typename D, typename R, typename C>
R Table<D, R, C>::Reader::read(const Statement& s) {
  if (positions_.empty()) {
    positions_.reserve(count());
    forEachField([&](const auto& f) {
      const QString name = prefix_.isEmpty() ? QString(QLatin1String(f.column))
                                             : prefix_ + '.' + QLatin1String(f.column);
      positions_.push_back(s.columnIndex(name));
    });
  }
  R row;
  forEachIndexed([&](const auto& f, size_t i) {
    using F = std::remove_cvref_t<decltype(f)>;
    const int at = positions_[i];
    const bool isNull = at < 0 || s.isNull(at);
    if (isNull) {
      if constexpr (F::nullable) return;
      throw platform::MappingError((at < 0 ? QStringLiteral("No column %1 in the result")
                                           : QStringLiteral("%1 is NULL but may not be null"))
                                       .arg(qualified(f.column)));
    }
    try {
      row.*f.row = StoredForm<typename F::Value>::decode(s, at);
    } catch (const std::out_of_range& e) {
      throw platform::MappingError(qualified(f.column) + QStringLiteral(": ") +
                                   QString::fromUtf8(e.what()));
    }
  });
  return row;
}

template <typename D, typename R, typename C>
std::vector<R> Table<D, R, C>::select(Connection& c, const QString& sql,
                                      const std::vector<SqlValue>& args, const QString& prefix) {
  std::vector<R> rows;
  Reader reader(prefix);
  c.query(sql, args, [&](const Statement& s) { rows.push_back(reader.read(s)); });
  return rows;
}

template <typename D, typename R, typename C>
std::optional<R> Table<D, R, C>::selectFirst(Connection& c, const QString& sql,
                                             const std::vector<SqlValue>& args,
                                             const QString& prefix) {
  std::optional<R> row;
  Reader reader(prefix);
  c.query(sql, args, [&](const Statement& s) {
    if (!row) row = reader.read(s);
  });
  return row;
}

template <typename D, typename R, typename C>
ColumnValues Table<D, R, C>::columnsOf(const R& row, bool nullsLeftOut) {
  ColumnValues out;
  out.reserve(count());
  const auto& columns = info().columns;
  forEachIndexed([&](const auto& f, size_t i) {
    using F = std::remove_cvref_t<decltype(f)>;
    const auto& value = row.*f.row;
    if constexpr (F::nullable) {
      if (!value) {
        if (!nullsLeftOut) out.emplace_back(columns[i].name, SqlValue());
        return;
      }
      out.emplace_back(columns[i].name, StoredForm<typename F::Value>::encode(*value));
    } else {
      out.emplace_back(columns[i].name, StoredForm<typename F::Value>::encode(value));
    }
  });
  return out;
}

template <typename D, typename R, typename C>
ColumnValues Table<D, R, C>::columnsOf(const C& companion) {
  ColumnValues out;
  const auto& columns = info().columns;
  forEachIndexed([&](const auto& f, size_t i) {
    using F = std::remove_cvref_t<decltype(f)>;
    const auto& value = companion.*f.companion;
    if (!value.present()) return;
    out.emplace_back(columns[i].name, value.value()
                                          ? StoredForm<typename F::Value>::encode(*value.value())
                                          : SqlValue());
  });
  return out;
}

template <typename D, typename R, typename C>
void Table<D, R, C>::validate(const C& companion, bool isInsert) {
  QStringList failing;
  forEachField([&](const auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    const auto& value = companion.*f.companion;
    if (value.isNull() && !F::nullable) failing << QLatin1String(f.column);
    if (isInsert && !value.present() && (f.flags & kRequiredOnInsert)) {
      failing << QLatin1String(f.column);
    }
  });
  if (!failing.isEmpty()) throw platform::InvalidDataError(failing);
}

template <typename D, typename R, typename C>
quint64 Table<D, R, C>::presentMask(const C& companion) {
  static_assert(count() <= 64);
  quint64 mask = 0;
  forEachIndexed([&](const auto& f, size_t i) {
    if ((companion.*f.companion).present()) mask |= quint64(1) << i;
  });
  return mask;
}

template <typename D, typename R, typename C>
QString Table<D, R, C>::insertSql(quint64 mask, const QString& conflictClause) {
  ColumnValues present;
  const auto& columns = info().columns;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (mask & (quint64(1) << i)) present.emplace_back(columns[i].name, SqlValue());
  }
  QString sql = info().insertSql(present);
  if (!conflictClause.isEmpty()) sql += ' ' + conflictClause;
  return sql;
}

template <typename D, typename R, typename C>
void Table<D, R, C>::appendPresent(const C& companion, std::vector<SqlValue>& out) {
  forEachField([&](const auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    const auto& value = companion.*f.companion;
    if (!value.present()) return;
    out.push_back(value.value() ? StoredForm<typename F::Value>::encode(*value.value())
                                : SqlValue());
  });
}

template <typename D, typename R, typename C>
qint64 Table<D, R, C>::insert(Connection& c, const C& companion) {
  validate(companion, true);
  std::vector<SqlValue> args;
  appendPresent(companion, args);
  c.execute(insertSql(presentMask(companion), {}), args);
  return c.lastInsertRowId();
}

template <typename D, typename R, typename C>
void Table<D, R, C>::insertAll(Connection& c, std::span<const C> rows,
                               const QString& conflictClause) {
  for (const C& row : rows) validate(row, true);
  c.transaction([&] {
    std::vector<SqlValue> args;
    args.reserve(count());
    quint64 mask = 0;
    Statement* statement = nullptr;
    for (const C& row : rows) {
      const quint64 present = presentMask(row);
      if (!statement || present != mask) {
        mask = present;
        statement = &c.prepare(insertSql(mask, conflictClause));
      }
      args.clear();
      appendPresent(row, args);
      statement->bindAll(args);
      while (statement->step()) {
      }
      statement->reset();
    }
  });
}

template <typename D, typename R, typename C>
int Table<D, R, C>::update(Connection& c, const C& companion, const QString& where,
                           const std::vector<SqlValue>& whereArgs) {
  validate(companion, false);
  const ColumnValues values = columnsOf(companion);
  if (values.empty()) return 0;
  std::vector<SqlValue> args = platform::boundValues(values);
  args.insert(args.end(), whereArgs.begin(), whereArgs.end());
  return c.execute(info().updateSql(values, where), args);
}

template <typename D, typename R, typename C>
int Table<D, R, C>::replace(Connection& c, const R& row) {
  const QString key = QLatin1String(D::primaryKey);
  if (key.isEmpty()) throw std::logic_error(std::string(D::tableName) + " has no primary key");
  ColumnValues values = columnsOf(row, false);
  SqlValue keyValue;
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (it->first == key) {
      keyValue = it->second;
      values.erase(it);
      break;
    }
  }
  std::vector<SqlValue> args = platform::boundValues(values);
  args.push_back(keyValue);
  return c.execute(info().updateSql(values, '"' + key + QStringLiteral("\" = ?")), args);
}

template <typename D, typename R, typename C>
int Table<D, R, C>::deleteWhere(Connection& c, const QString& where,
                                const std::vector<SqlValue>& args) {
  QString sql = QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(D::tableName));
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  return c.execute(sql, args);
}

template <typename D, typename R, typename C>
QString Table<D, R, C>::text(const R& row) {
  QStringList parts;
  forEachField([&](const auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    const auto& value = row.*f.row;
    QString shown;
    if constexpr (F::nullable) {
      shown = value ? StoredForm<typename F::Value>::text(*value) : QStringLiteral("null");
    } else {
      shown = StoredForm<typename F::Value>::text(value);
    }
    parts << QLatin1String(f.name) + QStringLiteral(": ") + shown;
  });
  return QLatin1String(D::rowName) + '(' + parts.join(QStringLiteral(", ")) + ')';
}

template <typename D, typename R, typename C>
QString Table<D, R, C>::text(const C& companion) {
  QStringList parts;
  forEachField([&](const auto& f) {
    parts << QLatin1String(f.name) + QStringLiteral(": ") + valueText(companion.*f.companion);
  });
  return QLatin1String(D::companionName) + '(' + parts.join(QStringLiteral(", ")) + ')';
}

template <typename D, typename R, typename C>
size_t Table<D, R, C>::hash(const R& row, size_t seed) {
  size_t h = seed;
  forEachField([&](const auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    const auto& value = row.*f.row;
    if constexpr (F::nullable) {
      h = hashCombine(h, value ? StoredForm<typename F::Value>::hash(*value) : size_t(0x5f3759df));
    } else {
      h = hashCombine(h, StoredForm<typename F::Value>::hash(value));
    }
  });
  return h;
}

template <typename D, typename R, typename C>
R Table<D, R, C>::copyWith(const R& row, const C& changes) {
  R copy = row;
  forEachField([&](const auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    const auto& change = changes.*f.companion;
    if (!change.present()) return;
    if constexpr (F::nullable) {
      copy.*f.row = change.value();
    } else if (change.value()) {
      copy.*f.row = *change.value();
    }
  });
  return copy;
}

}  // namespace sorvella::db
