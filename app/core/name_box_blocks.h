// Where a bulk read puts the texts of its rows' own (titles, file names).
//
// Made one by one, each such text is a small heap block of its own: a million tracks make two
// million of them, each with the allocator's header and rounding, spread over the heaps of the
// threads that read them among everything else those threads allocate, and a freed neighbour's
// room is rarely of use again. While a NameBoxBlocks lives on a thread, the texts that thread
// makes lie side by side in blocks of their own, mapped from the system apart from the heap; a
// block goes back to the system when the last of its texts is destroyed, on whatever thread.
// Scopes may nest; the blocks are the thread's until its outermost scope ends.
#pragma once

namespace sorvella::compact {

class NameBoxBlocks {
 public:
  NameBoxBlocks();
  ~NameBoxBlocks();
  NameBoxBlocks(const NameBoxBlocks&) = delete;
  NameBoxBlocks& operator=(const NameBoxBlocks&) = delete;

  // The bytes mapped for blocks that still hold a text, on all threads (for measurements).
  static long long mappedBytes();
};

}  // namespace sorvella::compact
