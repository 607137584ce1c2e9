// The failed result of an operation called before TagBridge.init.
#pragma once

#include <qcoro/qcorotask.h>

#include "src/bridge/api/tag_bridge_errors.h"

namespace sorvella {

template <typename T>
QCoro::Task<T> notInitialised() {
  throw TagBridgeStateError(kTagBridgeNotInitialised);
  co_return T{};  // never reached; makes this a coroutine, so the failure is the task's
}

}  // namespace sorvella
