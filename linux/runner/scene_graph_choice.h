// Which scene graph the main window draws with. OpenGL on a machine without a GPU (Xvfb, Xvnc,
// virtual machines, remote X) runs on a software rasteriser that compiles every shader with LLVM
// at start and maps tens of megabytes for it; Qt Quick's own software renderer draws the same
// screens sooner and in less memory there. The choice is a function of what the runner found,
// so every case can be tested without the display it describes.
#pragma once

#include <QString>

namespace sorvella::runner {

struct GraphicsEnvironment {
  // The Qt platform plugin's name ("xcb", "wayland", "wayland-egl", "eglfs", "offscreen", ...).
  QString platform;
  // QT_QUICK_BACKEND or QSG_RHI_BACKEND: the user chose the renderer.
  bool userChoseRenderer = false;
  // LIBGL_ALWAYS_SOFTWARE asks Mesa for its software rasteriser.
  bool openGlForcedToSoftware = false;
  // X11: the server offers direct rendering (DRI3 or DRI2).
  bool x11DirectRendering = false;
  // Wayland and KMS: a render node (/dev/dri/renderD*) this user can open.
  bool renderNodeOpenable = false;
};

enum class SceneGraph {
  // Leave it to Qt (and the user's variables).
  Default,
  Software,
  OpenGL,
};

// Whether OpenGL here can only be a software rasteriser.
inline bool openGlIsSoftwareOnly(const GraphicsEnvironment& env) {
  if (env.openGlForcedToSoftware) return true;
  const QString& platform = env.platform;
  if (platform == QLatin1String("xcb")) return !env.x11DirectRendering;
  if (platform.startsWith(QLatin1String("wayland")) || platform.startsWith(QLatin1String("eglfs")))
    return !env.renderNodeOpenable;
  // Offscreen, minimal, VNC and frame-buffer platforms have no GPU behind them.
  return true;
}

// The software renderer keeps Qt's basic render loop, on the UI thread: measured against the
// threaded one it reaches a settled first screen sooner (0.70 against 0.90 s at 10,000 tracks,
// alike at 100,000) in less memory; QSG_RENDER_LOOP still picks the loop.
inline SceneGraph chooseSceneGraph(const GraphicsEnvironment& env) {
  if (env.userChoseRenderer) return SceneGraph::Default;
  return openGlIsSoftwareOnly(env) ? SceneGraph::Software : SceneGraph::OpenGL;
}

}  // namespace sorvella::runner
