/*
 * Copies fixtures into a test's temporary folder as files the test can change.
 */
#include "tests/harness/temp_dir.h"

#include <QFileInfo>

#include "tests/harness/build_paths.h"

namespace sorvella::test {

QString fixturePath(const QString& name) {
  return fixturesDir() + "/" + name;
}

QString TempDir::copyFixture(const QString& fixture, const QString& name) const {
  const QString target = dir_.filePath(name);
  QDir().mkpath(QFileInfo(target).absolutePath());
  // QFile::copy() does not overwrite, so an earlier file has to go first.
  QFile::remove(target);
  QFile::copy(fixturePath(fixture), target);
  // The copy takes on the fixture's permissions, which may be read-only.
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
  return target;
}

}  // namespace sorvella::test
