// Temporary folders for tests, removed with everything in them when the test ends.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace sorvella::test {

class TempDir {
 public:
  TempDir() : dir_(QDir::tempPath() + "/sorvella-test-XXXXXX") {}
  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }
  // Creates (with parents) and returns a sub-folder.
  QString mkdir(const QString& name) const {
    QDir(dir_.path()).mkpath(name);
    return dir_.filePath(name);
  }
  // Writes `content` to `name` (creating parents) and returns the absolute path.
  QString writeFile(const QString& name, const QByteArray& content = {}) const {
    const QString full = dir_.filePath(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly)) f.write(content);
    return full;
  }
  // Copies a file from tests/fixtures to `name` and returns the absolute path.
  QString copyFixture(const QString& fixture, const QString& name) const;

 private:
  QTemporaryDir dir_;
};

QString fixturePath(const QString& name);

}  // namespace sorvella::test
