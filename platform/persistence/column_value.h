// One column of a partial row: absent, or present with a value that may be null.
#pragma once

#include <QDebug>
#include <QString>
#include <optional>
#include <utility>

namespace sorvella::platform {

template <typename T>
class ColumnValue {
 public:
  ColumnValue() = default;                               // absent
  ColumnValue(T v) : present_(true), value_(std::move(v)) {}  // NOLINT: present value
  static ColumnValue absent() { return {}; }
  static ColumnValue null() {
    ColumnValue c;
    c.present_ = true;
    return c;
  }
  static ColumnValue of(std::optional<T> v) {
    ColumnValue c;
    c.present_ = true;
    c.value_ = std::move(v);
    return c;
  }

  bool present() const { return present_; }
  bool isNull() const { return present_ && !value_.has_value(); }
  const std::optional<T>& value() const { return value_; }
  bool operator==(const ColumnValue&) const = default;

  // Text form: "Value(x)", "Value(null)" or "Value.absent()".
  QString toString() const;

 private:
  bool present_ = false;
  std::optional<T> value_;
};

template <typename T>
QString ColumnValue<T>::toString() const {
  if (!present_) return QStringLiteral("Value.absent()");
  if (!value_) return QStringLiteral("Value(null)");
  QString s;
  QDebug(&s).noquote().nospace() << *value_;
  return QStringLiteral("Value(") + s + QStringLiteral(")");
}

}  // namespace sorvella::platform
