/*
 * Mounts a tmpfs of fixed size, measures what is left and fills it to order; the destructor
 * unmounts it.
 */
#include "tests/harness/small_tmpfs.h"

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace sorvella::test {

SmallTmpfs::SmallTmpfs(QString path, qint64 bytes) : path_(std::move(path)) {
  const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
  mounted_ =
      ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) == 0;
  if (!mounted_) why_ = QString::fromLocal8Bit(std::strerror(errno));
}

SmallTmpfs::~SmallTmpfs() {
  // The lazy unmount works even while files there are still open.
  if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

qint64 SmallTmpfs::freeBytes() const {
  struct statvfs status {};
  if (::statvfs(QFile::encodeName(path_).constData(), &status) != 0) return 0;
  return qint64(status.f_bavail) * qint64(status.f_frsize);
}

void SmallTmpfs::fillLeaving(qint64 bytes) const {
  QFile filler(path_ + "/filler");
  if (!filler.open(QIODevice::WriteOnly)) return;
  const QByteArray block(4096, 'f');
  while (freeBytes() > bytes) {
    // flush() sends each block to the file system so that freeBytes() counts it: with 12288 bytes
    // free and 5000 asked for, two blocks leave 4096.
    if (filler.write(block) != block.size() || !filler.flush()) break;
  }
}

}  // namespace sorvella::test
