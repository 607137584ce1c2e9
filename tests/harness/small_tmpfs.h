// A file system of a few hundred kilobytes of its own, for cases of a full disk. Mounting it
// needs root (CI runs as root); where it cannot be mounted, `mounted()` is false and `why()`
// says why, for the case to skip with.
#pragma once

#include <QString>

namespace sorvella::test {

class SmallTmpfs {
 public:
  // Mounts a tmpfs of `bytes` on the folder `path`, which must exist.
  SmallTmpfs(QString path, qint64 bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  QString why() const { return why_; }
  QString path() const { return path_; }

  qint64 freeBytes() const;
  // Fills the file system with the file "filler" until at most `bytes` are left.
  void fillLeaving(qint64 bytes) const;

 private:
  QString path_;
  bool mounted_ = false;
  QString why_;
};

}  // namespace sorvella::test
