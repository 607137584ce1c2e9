// Values crossing the SQLite boundary, and the errors of the persistence layer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>
#include <variant>

namespace sorvella::platform {

// NULL, INTEGER, REAL, TEXT, BLOB.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

inline bool isNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

// An error reported by SQLite itself (a constraint, a foreign key, a syntax error).
class SqlError : public std::runtime_error {
 public:
  SqlError(const QString& message, int code)
      : std::runtime_error(message.toStdString()), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A row or partial row that fails its table's check before any SQL runs.
class InvalidDataError : public std::runtime_error {
 public:
  explicit InvalidDataError(const QStringList& fields)
      : std::runtime_error(("Invalid data for fields: " + fields.join(", ")).toStdString()),
        fields_(fields) {}
  const QStringList& fields() const { return fields_; }

 private:
  QStringList fields_;
};

// A read that found NULL in a column that may not be NULL, or a value it cannot map.
class MappingError : public std::runtime_error {
 public:
  explicit MappingError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace sorvella::platform
