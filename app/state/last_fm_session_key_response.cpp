/*
 * Converts the session record to and from JSON and to a text form. The JSON carries the session
 * key in full while the text form masks it, so the two must not be swapped in logs.
 */
#include "state/last_fm_session_key_response.h"

#include "state/record_text.h"

namespace sorvella {

using namespace record_text;

// A throw from one of the reads discards the local record, so no half-filled session reaches the
// caller.
LastFMSessionKeyResponse LastFMSessionKeyResponse::fromJson(const QJsonObject& json) {
  LastFMSessionKeyResponse r;
  r.name = requireString(json, "name");
  r.key = requireString(json, "key");
  r.subscriber = requireInteger(json, "subscriber");
  return r;
}

QByteArray LastFMSessionKeyResponse::toJson() const {
  return "{\"name\":" + jsonString(name) + ",\"key\":" + jsonString(key) +
         ",\"subscriber\":" + QByteArray::number(subscriber) + "}";
}

QString LastFMSessionKeyResponse::toString() const {
  return record("LastFMSessionKeyResponse",
                {"name: " + name, QStringLiteral("key: ") + (key.isEmpty() ? "" : "<hidden>"),
                 "subscriber: " + QString::number(subscriber)});
}

}  // namespace sorvella
