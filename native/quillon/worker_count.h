// How many worker threads the library runs calls on.
#pragma once

#include <algorithm>
#include <thread>

namespace sorvella::quillon {

inline unsigned workerCount() {
  return std::max(2u, std::thread::hardware_concurrency());
}

}  // namespace sorvella::quillon
