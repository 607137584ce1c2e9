// The files a test lays out for the program beyond the catalogue: audio in the library folder,
// files it finds changed, and stand-ins for the desktop's tools it runs.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tests/e2e/desktop_session.h"
#include "tests/harness/build_paths.h"
#include "tests/harness/tone_flac.h"

namespace sorvella::e2e {

namespace {

[[noreturn]] void fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

}  // namespace

// Absolute paths are taken as they are, other names come from the audio fixtures. Copies are
// numbered in the order given, so tagged.flac as the first becomes "01 tagged.flac". Each call
// counts from 01 again.
QStringList DesktopSession::copyIntoLibrary(const QStringList& fixtures) {
  QStringList copies;
  for (const QString& fixture : fixtures) {
    const QFileInfo source(QFileInfo(fixture).isAbsolute() ? fixture
                                                           : test::fixturePath("audio/" + fixture));
    const QString target = QStringLiteral("%1/%2 %3")
                               .arg(libraryDir())
                               .arg(copies.size() + 1, 2, 10, QChar('0'))
                               .arg(source.fileName());
    // QFile::copy refuses to overwrite, so a copy left by an earlier call has to go first.
    QFile::remove(target);
    if (!QFile::copy(source.filePath(), target)) fail("cannot copy " + source.filePath());
    copies << target;
  }
  return copies;
}

// One file is kept per length, so asking for the same seconds again returns the tone already
// written.
QString DesktopSession::toneFile(int seconds) {
  const QString path = root_.filePath(QStringLiteral("tone-%1s.flac").arg(seconds));
  if (!QFileInfo::exists(path)) test::writeToneFlac(path, seconds);
  return path;
}

void DesktopSession::touchForRescan(const QString& path) {
  QFile file(path);
  // ReadWrite keeps the audio in place, where WriteOnly would truncate it.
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
  // Closing flushes the script to disk before it is made executable.
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                      QFile::ExeOther);
  setProgramEnvironment("PATH", bin + ":" + environment().value("PATH"));
  return path;
}

}  // namespace sorvella::e2e
