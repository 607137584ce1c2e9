// Handing memory that a burst of work has freed back to the system.
//
// glibc keeps freed blocks inside its arenas (the main heap, and one more for each thread that
// allocated while another held the lock) for the next allocation, and returns to the system
// only a free stretch at the very top of each. After a start, whose catalogue load, file
// listing and index building free a good share of what they made, those pages would stay
// resident for the program's life.
#pragma once

#include <QFuture>

namespace sorvella::platform {

// Returns every whole free page of every allocator arena to the system, on a worker thread: it
// takes each arena's lock in turn, so a thread allocating meanwhile waits at most for one
// arena. The pages stay mapped and come back zeroed when the allocator reuses them. A call
// while one is running shares that one.
QFuture<void> releaseFreedMemory();

}  // namespace sorvella::platform
