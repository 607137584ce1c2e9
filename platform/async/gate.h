// A gate that coroutines wait behind: open unless something holds it, open again once the last
// holder lets go. Waiting on an open gate does not suspend. Used from the UI thread only.
#pragma once

#include "platform/async/completer.h"

namespace sorvella::platform {

class Gate {
 public:
  Gate() { open_.complete(); }

  // Closes the gate (when open) with `holders` holders, whatever held it before.
  void hold(int holders = 1) {
    if (open_.isCompleted()) open_ = Completer<void>();
    holders_ = holders;
  }
  // Opens the gate whatever still holds it.
  void release() {
    holders_ = 0;
    if (!open_.isCompleted()) open_.complete();
  }
  bool isOpen() const { return open_.isCompleted(); }
  // Done once the gate is open (at once when it is).
  SharedFuture<void> opened() const { return open_.future(); }
  // One more holder while the gate is closed: whether it was taken (none is taken on an open
  // gate, and then nothing is to be let go).
  bool delay() {
    if (isOpen()) return false;
    ++holders_;
    return true;
  }
  // One holder lets go; the last one opens the gate.
  void resume() {
    if (isOpen()) return;
    if (--holders_ <= 0) release();
  }

 private:
  Completer<void> open_;
  int holders_ = 0;
};

}  // namespace sorvella::platform
