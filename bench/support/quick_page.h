// The Qt Quick side of the benchmark tools: the application set up as the program sets it up
// (its controls style and QML types), a page of the Sorvella module made in a window, and
// frames shown one at a time.
#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>

namespace sorvella::bench {

// Offscreen unless the environment names a platform. Offscreen there is no OpenGL, so the
// software renderer draws on the UI thread and its turns include the drawing; on a display the
// program's own renderer draws on its render thread. Call before the application is made.
void preferOffscreen();

// The program's controls style and the Sorvella module's QML types; call once the application
// exists.
void prepareQuick();

// Makes `element` of the Sorvella module (no properties set) in `window`, filling a view of
// `size`; on failure prints the component's errors and exits.
QQuickItem* makePage(QQmlEngine& engine, QQuickWindow& window, const char* element,
                     const QSize& size);

// Moves `list` on by `step` pixels and runs the event loop until the window has shown the frame.
void scrollOneFrame(QQuickWindow& window, QQuickItem* list, double step);
// Runs the event loop until the window has shown one more frame.
void showOneFrame(QQuickWindow& window);

}  // namespace sorvella::bench
