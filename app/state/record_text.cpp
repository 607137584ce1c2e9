/*
 * Supplies the formatting and checked JSON reads that the record types share. Readers look a
 * member up, refuse a missing one, then check its type, and each failure is a JsonTypeError that
 * names the key.
 */
#include "state/record_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>
#include <limits>

#include "state/library_sync_state.h"

namespace sorvella::record_text {

namespace {
// A missing key yields an undefined value. An explicit JSON null is not undefined, so it passes
// here and fails the caller's type check instead.
void requirePresent(const char* key, const QJsonValue& value) {
  if (value.isUndefined()) throw JsonTypeError(std::string("Missing JSON member \"") + key + "\"");
}
}  // namespace

QString boolText(bool b) {
  return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString dateText(const std::optional<QDateTime>& d) {
  return d ? d->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QStringLiteral("null");
}

QString record(const char* name, const QStringList& fields) {
  return QLatin1String(name) + u'(' + fields.join(QStringLiteral(", ")) + u')';
}

QString requireString(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  requirePresent(key, v);
  if (!v.isString())
    throw JsonTypeError(std::string("JSON member \"") + key + "\" is not a string");
  return v.toString();
}

qint64 requireInteger(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  requirePresent(key, v);
  if (!v.isDouble())
    throw JsonTypeError(std::string("JSON member \"") + key + "\" is not a number");
  constexpr qint64 kNotIntegral = std::numeric_limits<qint64>::min();
  // The smallest qint64 marks "not exactly an integer": 3.7 returns it and goes on to the
  // truncation below, while large whole numbers return here without losing digits in a double.
  const qint64 exact = v.toInteger(kNotIntegral);
  if (exact != kNotIntegral) return exact;
  const double d = std::trunc(v.toDouble());
  if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) {
    throw JsonTypeError(std::string("JSON member \"") + key + "\" is out of range");
  }
  return qint64(d);
}

QByteArray jsonString(const QString& s) {
  // QJsonDocument takes an array or object at the top, so the string is wrapped in an array and
  // the two brackets are cut off.
  QByteArray array = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

}  // namespace sorvella::record_text
