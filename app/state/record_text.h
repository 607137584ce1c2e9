// Pieces of the records' text forms and JSON readers, shared by the record files.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace sorvella::record_text {

QString boolText(bool b);
template <typename T>
QString numberText(const std::optional<T>& v) {
  return v ? QString::number(*v) : QStringLiteral("null");
}
QString dateText(const std::optional<QDateTime>& d);
// "Name(field, field, ...)".
QString record(const char* name, const QStringList& fields);

// The member `key`; throws JsonTypeError when it is missing or not a string.
QString requireString(const QJsonObject& json, const char* key);
// A JSON number as an integer, truncated toward zero; throws JsonTypeError when it is missing,
// not a number or out of range.
qint64 requireInteger(const QJsonObject& json, const char* key);
// A JSON string literal, quotes included.
QByteArray jsonString(const QString& s);

}  // namespace sorvella::record_text
