/*
 * Parses KEY=value text into one process-wide table and answers lookups by name from it. Loading
 * fills the table, then installs a reader that forwards configuration lookups to it, so a load
 * must come before the first lookup. Resetting drops the table and installs an empty reader.
 */
#include "core/dot_env.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "core/lastfm_config.h"

namespace sorvella {

namespace {
// An empty optional means not loaded, which differs from a loaded table without keys.
std::optional<QHash<QString, QString>>& loaded() {
  static std::optional<QHash<QString, QString>> values;
  return values;
}
}  // namespace

QHash<QString, QString> parseDotEnv(const QString& text) {
  QHash<QString, QString> values;
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  for (QString line : lines) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith(QLatin1String("export "))) line = line.mid(7).trimmed();
    // The first "=" splits the line, so "A=b=c" gives A the value "b=c".
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    // The length test keeps a lone quote from matching itself as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.mid(1, value.size() - 2);
    }
    if (!key.isEmpty()) values.insert(key, value);
  }
  return values;
}

void DotEnv::load(const QString& path) {
  // QFile takes ":/" resource paths, not qrc: URLs, so "qrc:/a/.env" becomes ":/a/.env".
  const QString local = path.startsWith(QLatin1String("qrc:")) ? QUrl(path).path().prepend(':') : path;
  QFile file(local);
  if (!file.exists()) throw DotEnvError(("The configuration asset " + path + " is missing").toStdString());
  if (!file.open(QIODevice::ReadOnly)) {
    throw DotEnvError(("The configuration asset " + path + " cannot be read").toStdString());
  }
  const QString text = QString::fromUtf8(file.readAll());
  if (text.trimmed().isEmpty()) throw DotEnvError(("The configuration asset " + path + " is empty").toStdString());
  // Assigned only after the checks above, so a failed load leaves the earlier values in place.
  loaded() = parseDotEnv(text);
  setConfigurationReader([](const QString& name) { return DotEnv::value(name); });
}

bool DotEnv::isInitialized() { return loaded().has_value(); }

std::optional<QString> DotEnv::value(const QString& name) {
  if (!loaded()) throw ConfigurationNotInitialised("The configuration asset has not been loaded");
  const auto it = loaded()->constFind(name);
  if (it == loaded()->constEnd()) return std::nullopt;
  return *it;
}

void DotEnv::reset() {
  loaded().reset();
  setConfigurationReader({});
}

}  // namespace sorvella
