// The files a test lays out for the program beyond the catalogue: files it finds changed, and
// stand-ins for the desktop's tools it runs.
#include <QDateTime>
#include <QDir>
#include <QFile>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {

namespace {

[[noreturn]] void fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

}  // namespace

void DesktopSession::touchForRescan(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) ||
      !file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                        QFileDevice::FileModificationTime))
    fail("cannot change the modification time of " + path);
}

QString DesktopSession::installProgram(const QString& name, const QByteArray& script) {
  const QString bin = root_.filePath("bin");
  QDir().mkpath(bin);
  const QString path = bin + "/" + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
    fail("cannot write " + path);
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                      QFile::ExeOther);
  setProgramEnvironment("PATH", bin + ":" + environment().value("PATH"));
  return path;
}

}  // namespace sorvella::e2e
