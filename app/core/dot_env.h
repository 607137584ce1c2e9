// The configuration asset ".env": key=value lines read once at start-up.
#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <stdexcept>

namespace sorvella {

// The asset is missing, unreadable or empty.
class DotEnvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lines of "KEY=value"; blank lines and lines starting with "#" are skipped, a leading
// "export " is dropped, blanks around the key and the value are trimmed and one pair of
// matching quotes around the value is removed. A line without "=" is ignored.
QHash<QString, QString> parseDotEnv(const QString& text);

class DotEnv {
 public:
  // Reads and parses the file (a qrc: or ":/" path, or a file path); throws DotEnvError when
  // the file is missing or holds nothing but blanks. Replaces what was loaded before.
  static void load(const QString& path);
  static bool isInitialized();
  // A value by name; none when the asset lacks it. Throws ConfigurationNotInitialised
  // before load.
  static std::optional<QString> value(const QString& name);
  // Tests only.
  static void reset();
};

}  // namespace sorvella
