// The session that a Last.fm authentication answer carries.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "state/library_sync_state.h"

namespace sorvella {

struct LastFMSessionKeyResponse {
  QString name;  // the user name
  QString key;   // the session key
  qint64 subscriber = 0;

  // Reads the object under "session": "name" and "key" strings, "subscriber" a number
  // truncated toward zero. Throws JsonTypeError for a missing or mistyped member.
  static LastFMSessionKeyResponse fromJson(const QJsonObject& json);
  // {"name":…,"key":…,"subscriber":…} in that order, compact.
  QByteArray toJson() const;

  bool operator==(const LastFMSessionKeyResponse&) const = default;
  // The key is a secret: the text form shows whether there is one, never the key itself.
  QString toString() const;
};

}  // namespace sorvella
