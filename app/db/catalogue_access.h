// A catalogue that cannot be opened for want of permission is refused with a message that says
// which folder or file needs to be writable; the file is intact and left as it is, so nothing
// advises restoring or moving it.
#pragma once

#include <QString>
#include <stdexcept>

namespace sorvella::db {

class CatalogueAccessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws CatalogueAccessError when the folder of `file` (which takes the file and its journal
// files beside it), the file itself or one of its journal files cannot be written.
void checkCatalogueAccess(const QString& file);

// The refusal of an open that failed with SQLite result `code` for a reason other than damage
// (no permission, a read-only medium, a lock held elsewhere); `detail` is SQLite's message.
[[noreturn]] void refuseInaccessible(const QString& file, int code, const QString& detail);

// Whether SQLite's result `code` says the file's content is damaged.
bool isDamage(int code);

}  // namespace sorvella::db
