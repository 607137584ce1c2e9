// Damage as a failing disk or a bad copy leaves it: bytes scribbled over the start of one page
// of a database file, which SQLite finds malformed when it reads that page.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace sorvella::test {

// Page `page` counts from 1, in pages of 4096 bytes; false when the file cannot be written.
inline bool scribbleOverPage(const QString& path, qint64 page) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * 4096)) return false;
  return f.write(QByteArray(64, '\x5a')) == 64;
}

}  // namespace sorvella::test
