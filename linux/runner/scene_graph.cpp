/*
 * Gathers what the graphics choice depends on, hands it to chooseSceneGraph and applies the answer
 * through QQuickWindow::setGraphicsApi. The machine is probed only when no environment variable
 * has settled the matter, and then just with the probe that fits the platform. The platform name
 * and the X11 connection need a live application, while setGraphicsApi has no effect once a
 * window's scene graph is initialised, so the call belongs between the two.
 */
#include "linux/runner/scene_graph.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdlib>
#include <cstring>

#include "linux/runner/scene_graph_choice.h"

namespace sorvella::runner {
namespace {

bool environmentSet(const char* name) {
  return !qEnvironmentVariableIsEmpty(name);
}

// Mesa reads any value but an empty one, "0" and "false" as yes.
bool openGlForcedToSoftware() {
  const QByteArray value = qgetenv("LIBGL_ALWAYS_SOFTWARE").trimmed().toLower();
  return !value.isEmpty() && value != "0" && value != "false";
}

bool x11Offers(xcb_connection_t* connection, const char* extension) {
  const xcb_query_extension_cookie_t cookie =
      xcb_query_extension(connection, uint16_t(std::strlen(extension)), extension);
  // Waits for the server's answer. The reply is allocated by xcb and must be freed here; it is
  // null on an error, which counts as not offered.
  xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
  const bool present = reply && reply->present;
  std::free(reply);
  return present;
}

bool x11DirectRendering() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  return x11Offers(connection, "DRI3") || x11Offers(connection, "DRI2");
}

bool renderNodeOpenable() {
  // Device nodes are not regular files, so QDir lists them only with the System filter. A listed
  // node may still be closed to this user, hence the trial open below.
  const QStringList nodes =
      QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
  for (const QString& node : nodes) {
    const QByteArray path = QFile::encodeName(QStringLiteral("/dev/dri/") + node);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

}  // namespace

void chooseSceneGraphForThisMachine() {
  GraphicsEnvironment env;
  env.platform = QGuiApplication::platformName();
  env.userChoseRenderer = environmentSet("QT_QUICK_BACKEND") || environmentSet("QSG_RHI_BACKEND");
  env.openGlForcedToSoftware = openGlForcedToSoftware();
  // Skipped probes leave their fields false, which cannot mislead: chooseSceneGraph looks at these
  // two flags first.
  if (!env.userChoseRenderer && !env.openGlForcedToSoftware) {
    if (env.platform == QLatin1String("xcb"))
      env.x11DirectRendering = x11DirectRendering();
    else
      env.renderNodeOpenable = renderNodeOpenable();
  }

  switch (chooseSceneGraph(env)) {
    case SceneGraph::Default:
      return;
    case SceneGraph::OpenGL:
      QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
      return;
    case SceneGraph::Software:
      QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
      return;
  }
}

}  // namespace sorvella::runner
