/*
 * Wraps one window and reports its moves, resizes and state changes as settled events. Geometry
 * signals restart a short timer, and when it runs out commitGeometry() compares the window with
 * normal_, the last known geometry in the normal state, and emits what differs. Maximized,
 * minimized and full-screen geometry stays out of normal_, so the size and position getters still
 * answer with the normal one. The window operations need a bound window and otherwise fail through
 * their task.
 */
#include "platform/channels/window_service.h"

#include <QCoreApplication>
#include <stdexcept>

#include "platform/channels/channels.h"

namespace sorvella::platform {

namespace {
std::shared_ptr<WindowService>& current() {
  static std::shared_ptr<WindowService> service;
  return service;
}
}  // namespace

WindowService& windowService() {
  ChannelRegistry::instance().require(QString::fromLatin1(channel::window));
  if (!current()) throw MissingChannelError(QString::fromLatin1(channel::window));
  return *current();
}

void registerWindowService(std::shared_ptr<WindowService> service) {
  current() = std::move(service);
  ChannelRegistry::instance().add(QString::fromLatin1(channel::window));
}

WindowService::WindowService(QWindow* window, QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  // Each change restarts the 150 ms, so a drag with many steps ends in one report.
  settle_.setInterval(150);
  connect(&settle_, &QTimer::timeout, this, &WindowService::commitGeometry);
  // A move or resize still settling when the program ends is the user's last one: it is
  // reported before the listeners that write settings on quitting run.
  if (auto* app = QCoreApplication::instance()) {
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
      // With no change pending there is nothing to report; otherwise the commit runs at once, as
      // the timer may not get another turn.
      if (!settle_.isActive()) return;
      settle_.stop();
      commitGeometry();
    });
  }
  if (window) bind(window);
}

WindowService::~WindowService() = default;

void WindowService::bind(QWindow* window) {
  // Without this, the old window would go on reporting here, and binding the same window twice
  // would double its signals.
  for (const auto& c : connections_) disconnect(c);
  connections_.clear();
  window_ = window;
  if (!window) return;
  // The starting geometry is the baseline, so binding by itself reports no move or resize.
  normal_ = QRectF(window->geometry());
  lastState_ = window->windowState();
  connections_ << connect(window, &QWindow::xChanged, this, &WindowService::geometryChanged)
               << connect(window, &QWindow::yChanged, this, &WindowService::geometryChanged)
               << connect(window, &QWindow::widthChanged, this, &WindowService::geometryChanged)
               << connect(window, &QWindow::heightChanged, this, &WindowService::geometryChanged)
               << connect(window, &QWindow::windowStateChanged, this, &WindowService::stateChanged)
               << connect(window, &QWindow::activeChanged, this, [this] {
                    if (window_) emit(window_->isActive() ? focused() : blurred());
                  });
}

void WindowService::requireWindow() const {
  if (!window_) throw std::runtime_error("The window service has no window");
}

void WindowService::geometryChanged() {
  // Geometry in another state is set by the desktop and must not replace the normal one.
  if (!window_ || window_->windowState() != Qt::WindowNoState) return;
  settle_.start();
}

void WindowService::commitGeometry() {
  // Checked again because the state may have changed while the timer ran.
  if (!window_ || window_->windowState() != Qt::WindowNoState) return;
  const QRectF now(window_->geometry());
  const bool movedNow = now.topLeft() != normal_.topLeft();
  const bool resizedNow = now.size() != normal_.size();
  // Updated before the signals go out, so a listener that asks for the position or size gets the
  // new one.
  normal_ = now;
  if (movedNow) emit moved();
  if (resizedNow) emit resized();
}

void WindowService::stateChanged(Qt::WindowState state) {
  if (state != Qt::WindowNoState) settle_.stop();  // the resize that came with it is not the user's
  // The old state is kept for the comparison while lastState_ already holds the new one, so a
  // repeated signal for the same state emits nothing.
  const Qt::WindowState previous = std::exchange(lastState_, state);
  if (state == previous) return;
  if (state == Qt::WindowMinimized) {
    emit minimized();
  } else if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen) {
    emit maximized();
  } else if (state == Qt::WindowNoState) {
    emit restored();
    // The window may come back at another place or size; the timer lets it settle and then
    // compares.
    settle_.start();
  }
}

QCoro::Task<void> WindowService::ensureInitialized() {
  requireWindow();
  co_return;
}

// The style is only stored; the window is left as it is and the second argument is not used.
QCoro::Task<void> WindowService::setTitleBarStyle(TitleBarStyle style, bool) {
  requireWindow();
  titleBarStyle_ = style;
  co_return;
}

QCoro::Task<void> WindowService::setSize(QSizeF size) {
  requireWindow();
  const QSize whole(qRound(size.width()), qRound(size.height()));
  // Set before the resize, so if the window takes exactly this size, the later commit finds no
  // difference and a resize made by the program is not reported as resized(). A request of 800.4
  // by 600.6 becomes 800 by 601.
  normal_.setSize(whole);
  window_->resize(whole);
  co_return;
}

QCoro::Task<void> WindowService::setPosition(QPointF position) {
  requireWindow();
  const QPoint whole(qRound(position.x()), qRound(position.y()));
  // The same order as in setSize(), here to keep moved() silent.
  normal_.moveTopLeft(whole);
  window_->setPosition(whole);
  co_return;
}

QCoro::Task<QSizeF> WindowService::getSize() {
  requireWindow();
  // While a change is settling, normal_ must stay as it was: refreshing it here would leave
  // commitGeometry() nothing to compare, and the signal would be lost. Until then the last
  // committed size is returned.
  if (window_->windowState() == Qt::WindowNoState && !settle_.isActive()) normal_ = QRectF(window_->geometry());
  co_return normal_.size();
}

QCoro::Task<QPointF> WindowService::getPosition() {
  requireWindow();
  if (window_->windowState() == Qt::WindowNoState && !settle_.isActive()) normal_ = QRectF(window_->geometry());
  co_return normal_.topLeft();
}

QCoro::Task<void> WindowService::show() {
  requireWindow();
  // Limited to a minimized window, because showNormal() would take a maximized or full-screen one
  // out of its state.
  if (window_->windowState() == Qt::WindowMinimized) window_->showNormal();
  window_->show();
  window_->raise();
  window_->requestActivate();
  co_return;
}

QCoro::Task<void> WindowService::focus() {
  requireWindow();
  window_->requestActivate();
  co_return;
}

// Remembers the brightness without changing the window.
QCoro::Task<void> WindowService::setBrightness(WindowBrightness brightness) {
  requireWindow();
  brightness_ = brightness;
  co_return;
}

}  // namespace sorvella::platform
