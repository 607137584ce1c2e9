// What the catalogue's read and its grouping both use to run a piece of work on a few threads.
#pragma once

#include <cstddef>
#include <functional>

namespace sorvella::catalogue {

// Runs work(0) … work(parts - 1) at once, work(0) on this thread and each other part on a
// thread of its own, and rethrows the first part's failure once all are done.
void inParts(size_t parts, const std::function<void(size_t)>& work);

}  // namespace sorvella::catalogue
