// Marks of how far a start has come, for finding where start-up time goes. With
// SORVELLA_STARTUP_TIMELINE=1 in the environment each mark prints one line on standard error:
//
//   sorvella timeline: <ms since the process started> ms <what> (boot <ms since boot>)
//
// The first figure counts from the kernel's start time of the process (10 ms steps), so the
// loading of shared libraries before main() is in it; the boot figure lets a tool that started
// the process line the marks up with its own clock (CLOCK_BOOTTIME). Each label prints once.
// Off by default, and then a mark costs one load of a flag.
#pragma once

#include <QString>

class QQuickWindow;

namespace sorvella::platform::timeline {

bool enabled();
// Prints `what` with the time now, unless `what` was marked before.
void mark(const QString& what);
// Marks `what` when `window` has next put a frame on screen (its next swap of buffers).
void markNextFrame(QQuickWindow* window, const QString& what);

}  // namespace sorvella::platform::timeline
