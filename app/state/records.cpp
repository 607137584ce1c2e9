// Text forms and JSON of the progress, sync and service records.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <cmath>
#include <limits>

#include "state/app_state_record.h"
#include "state/last_fm_session_key_response.h"
#include "state/library_sync_state.h"
#include "state/scan_state.h"

namespace sorvella {

namespace {

QString boolText(bool b) {
  return b ? QStringLiteral("true") : QStringLiteral("false");
}
// Keeps an unset number apart from zero: no value prints null, a stored 0 prints 0.
template <typename T>
QString numberText(const std::optional<T>& v) {
  return v ? QString::number(*v) : QStringLiteral("null");
}
// The format has milliseconds but no zone or offset, so the text alone does not fix the instant
// when dates of different time zones are compared.
QString dateText(const std::optional<QDateTime>& d) {
  return d ? d->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QStringLiteral("null");
}
// The name is read as Latin-1. Field texts are joined as they are, without escaping, so a comma
// inside a value looks like a separator; the result is for reading, not for parsing back.
QString record(const char* name, const QStringList& fields) {
  return QLatin1String(name) + u'(' + fields.join(QStringLiteral(", ")) + u')';
}

// Kept apart from the type checks so that an absent member and a mistyped one give different
// messages.
void requirePresent(const char* key, const QJsonValue& value) {
  if (value.isUndefined()) throw JsonTypeError(std::string("Missing JSON member \"") + key + "\"");
}

// There is no conversion: a number such as 12 under the key throws instead of becoming "12", and
// an empty string is accepted.
QString requireString(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  requirePresent(key, v);
  if (!v.isString())
    throw JsonTypeError(std::string("JSON member \"") + key + "\" is not a string");
  return v.toString();
}

// A JSON number as an integer, truncated toward zero.
qint64 requireInteger(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  requirePresent(key, v);
  if (!v.isDouble())
    throw JsonTypeError(std::string("JSON member \"") + key + "\" is not a number");
  constexpr qint64 kNotIntegral = std::numeric_limits<qint64>::min();
  // Whole numbers take this path and keep full 64-bit precision, which a double loses above 2^53.
  const qint64 exact = v.toInteger(kNotIntegral);
  if (exact != kNotIntegral) return exact;
  // Only values that toInteger could not give exactly arrive here: 2.9 becomes 2 and -2.9 becomes
  // -2.
  const double d = std::trunc(v.toDouble());
  // The bounds lie just inside the qint64 range of about 9.22e18. Converting a double beyond that
  // range would be undefined behaviour, so 1e19 throws before the cast.
  if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) {
    throw JsonTypeError(std::string("JSON member \"") + key + "\" is out of range");
  }
  return qint64(d);
}

// A JSON string literal, quotes included.
QByteArray jsonString(const QString& s) {
  // For the text ab the document is ["ab"], six bytes; taking four bytes from index 1 leaves "ab"
  // with its quotes. Quotes, backslashes and control characters come out escaped by Qt.
  QByteArray array = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

}  // namespace

QString AppState::toString() const {
  QStringList queueText;
  for (const Track& t : queue) queueText << t.toString();
  // The default stands when there is no playlist; a present but empty one replaces it with [].
  QString playlistText = QStringLiteral("null");
  if (playlist) {
    QStringList entries;
    for (const auto& e : *playlist) entries << e.uri.toString();
    playlistText = u'[' + entries.join(QStringLiteral(", ")) + u']';
  }
  return record(
      "AppState",
      {"isPlaying: " + boolText(isPlaying),
       "currentTrack: " + (currentTrack ? currentTrack->toString() : QStringLiteral("null")),
       "currentTrackStartTime: " + dateText(currentTrackStartTime),
       "lastScrobbledTrackId: " + numberText(lastScrobbledTrackId), "playlist: " + playlistText,
       "queue: [" + queueText.join(QStringLiteral(", ")) + "]"});
}

QString ScanState::toString() const {
  QStringList paths;
  // The error is spelled out here with its path alone.
  for (const auto& e : errors) paths << "ErrorTrackScanResult(path: " + e.path + ")";
  return record(
      "ScanState",
      {"isScanning: " + boolText(isScanning), "scanCanceled: " + boolText(scanCanceled),
       "scanMessage: " + scanMessage, "errors: [" + paths.join(QStringLiteral(", ")) + "]",
       "scanRemaining: " + QString::number(scanRemaining),
       "scanTotal: " + QString::number(scanTotal)});
}

// Members are read in turn and the first bad one throws, so the message names just that one even
// if others are wrong too.
LibrarySyncFile LibrarySyncFile::fromJson(const QJsonObject& json) {
  LibrarySyncFile f;
  f.size = requireInteger(json, "size");
  f.path = requireString(json, "path");
  f.lastModified = requireInteger(json, "last_modified");
  return f;
}

// Numbers are written as plain decimal digits, so a 64-bit size keeps its digits when
// requireInteger reads it back.
QByteArray LibrarySyncFile::toJson() const {
  return "{\"size\":" + QByteArray::number(size) + ",\"path\":" + jsonString(path) +
         ",\"last_modified\":" + QByteArray::number(lastModified) + "}";
}

QString LibrarySyncFile::toString() const {
  return record("LibrarySyncFile", {"size: " + QString::number(size), "path: " + path,
                                    "lastModified: " + QString::number(lastModified)});
}

// The texts are fixed literals, so renaming an enumerator does not change them by itself.
QString toString(LibrarySyncPhase phase) {
  switch (phase) {
    case LibrarySyncPhase::idle:
      return QStringLiteral("LibrarySyncPhase.idle");
    case LibrarySyncPhase::listing:
      return QStringLiteral("LibrarySyncPhase.listing");
    case LibrarySyncPhase::syncing:
      return QStringLiteral("LibrarySyncPhase.syncing");
    case LibrarySyncPhase::canceled:
      return QStringLiteral("LibrarySyncPhase.canceled");
  }
  return {};
}

// Each optional is tested before it is dereferenced. With no delete list and one file to sync the
// result is true; with two empty lists it is false.
bool LibrarySyncState::hasWork() const {
  if (filesToDelete && !filesToDelete->isEmpty()) return true;
  return filesToSync && !filesToSync->isEmpty();
}

QString LibrarySyncState::toString() const {
  // A generic lambda because the two lists hold different element types; both offer toString.
  auto list = [](const auto& items) {
    if (!items) return QStringLiteral("null");
    QStringList parts;
    for (const auto& i : *items) parts << i.toString();
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
  };
  // Of the progress subscriptions only the paths are shown, in the map's key order, since a
  // subscription pointer has no useful text.
  return record(
      "LibrarySyncState",
      {"host: " + host, "countLocal: " + numberText(countLocal),
       "countRemote: " + numberText(countRemote), "errors: " + QString::number(errors),
       "errorMessage: " + errorMessage.value_or(QStringLiteral("null")),
       "filesToSync: " + list(filesToSync), "filesToDelete: " + list(filesToDelete),
       "phase: " + sorvella::toString(phase),
       "progressSubscriptions: {" + progressSubscriptions.keys().join(QStringLiteral(", ")) + "}"});
}

// The argument is the inner session object itself; nothing here looks for a "session" member.
LastFMSessionKeyResponse LastFMSessionKeyResponse::fromJson(const QJsonObject& json) {
  LastFMSessionKeyResponse r;
  r.name = requireString(json, "name");
  r.key = requireString(json, "key");
  r.subscriber = requireInteger(json, "subscriber");
  return r;
}

// The real key is written here, so the result needs the same care as the key. Name and key are
// escaped; the subscriber value is a bare number.
QByteArray LastFMSessionKeyResponse::toJson() const {
  return "{\"name\":" + jsonString(name) + ",\"key\":" + jsonString(key) +
         ",\"subscriber\":" + QByteArray::number(subscriber) + "}";
}

QString LastFMSessionKeyResponse::toString() const {
  // An empty key leaves nothing after "key: ", any other shows the same fixed mask, so not even
  // its length can be read from the text.
  return record("LastFMSessionKeyResponse",
                {"name: " + name, QStringLiteral("key: ") + (key.isEmpty() ? "" : "<hidden>"),
                 "subscriber: " + QString::number(subscriber)});
}

}  // namespace sorvella
