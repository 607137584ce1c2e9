// Marks of how far a start has come, for finding where start-up time goes. With
// SORVELLA_STARTUP_TIMELINE=1 in the environment each mark prints one line on standard error:
//
//   sorvella timeline: <ms since the process started> ms <what> (boot <ms since boot>)
//
// The first figure counts from the kernel's start time of the process (10 ms steps), so the
// loading of shared libraries before main() is in it; the boot figure lets a tool that started
// the process line the marks up with its own clock (CLOCK_BOOTTIME). Each label prints once.
// Off by default, and then a mark costs one load of a flag.
//
// With the timeline on, `watchUiTurns` also reports every turn of the UI thread's event loop
// that kept it from answering for longer than a frame:
//
//   sorvella ui turn: <ms> ms ending at <ms since the process started> ms
#pragma once

#include <QString>

class QQuickWindow;

namespace sorvella::platform::timeline {

bool enabled();
// Prints `what` with the time now, unless `what` was marked before.
void mark(const QString& what);
// Marks `what` when `window` has next put a frame on screen (its next swap of buffers).
void markNextFrame(QQuickWindow* window, const QString& what);
// Starts a watchdog thread that pings the calling (UI) thread's event loop every 2 ms and
// prints each wait for an answer over 16 ms. Call right before the application's exec(): the
// watchdog stops at aboutToQuit. Nothing when the timeline is off.
void watchUiTurns();

}  // namespace sorvella::platform::timeline
