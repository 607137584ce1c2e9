// The refusal of a catalogue file that fails SQLite's integrity check, or holds pages without a
// catalogue version (a stale write-ahead log replayed into a restored copy does that): such a
// file is refused and left as it is, never rebuilt in place.
#pragma once

#include <stdexcept>

namespace sorvella::db {

class DamagedCatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sorvella::db
