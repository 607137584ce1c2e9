#include "features/root/root_view_state.h"

#include <cmath>

#include "core/log.h"
#include "features/root/shell_wiring.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/window_service.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

QCoro::Task<void> saveWindowPosition(platform::WindowService& window,
                                     platform::ProviderContainer& container) {
  const QSizeF size = co_await window.getSize();
  const QPointF position = co_await window.getPosition();
  const auto x = static_cast<qint64>(std::trunc(position.x()));
  const auto y = static_cast<qint64>(std::trunc(position.y()));
  const auto w = static_cast<qint64>(std::trunc(size.width()));
  const auto h = static_cast<qint64>(std::trunc(size.height()));
  shell::updateSettings(container, [=](AppStatePersistenceData s) {
    s.windowX = x;
    s.windowY = y;
    s.windowWidth = w;
    s.windowHeight = h;
    return s;
  });
}

RootViewState::RootViewState(QObject* parent) : QObject(parent) {}

RootViewState::~RootViewState() {
  for (const auto& c : connections_) disconnect(c);
}

void RootViewState::componentComplete() {
  complete_ = true;
  try {
    auto& window = platform::windowService();
    for (auto signal : {&platform::WindowService::moved, &platform::WindowService::resized,
                        &platform::WindowService::minimized, &platform::WindowService::maximized}) {
      connections_ << connect(&window, signal, this, &RootViewState::save);
    }
  } catch (...) {
    qCCritical(lcUi).noquote() << withError(
        QStringLiteral("The root view cannot follow the window"), std::current_exception());
  }
  if (dark_) {
    const bool d = *dark_;
    dark_.reset();
    setDark(d);
  }
}

void RootViewState::save() {
  auto* container = platform::containerForQml();
  if (!container) return;
  auto task = [](platform::ProviderContainer* c) -> QCoro::Task<void> {
    try {
      co_await saveWindowPosition(platform::windowService(), *c);
    } catch (...) {
      qCCritical(lcUi).noquote() << withError(QStringLiteral("Saving the window position failed"),
                                              std::current_exception());
    }
  }(container);
  (void)task;
}

void RootViewState::setDark(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  emit darkChanged();
  if (!complete_) return;
  auto task = [](bool d) -> QCoro::Task<void> {
    try {
      co_await platform::windowService().setBrightness(d ? platform::WindowBrightness::dark
                                                         : platform::WindowBrightness::light);
    } catch (...) {
      qCCritical(lcUi).noquote() << withError(
          QStringLiteral("Setting the window's brightness failed"), std::current_exception());
    }
  }(dark);
  (void)task;
}

bool RootViewState::isPlayPauseKey(int key, Qt::KeyboardModifiers modifiers) {
  const auto held =
      modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  return key == Qt::Key_Space && held == Qt::NoModifier;
}

bool RootViewState::handleKey(int key, int modifiers) {
  if (!isPlayPauseKey(key, Qt::KeyboardModifiers(modifiers))) return false;
  togglePlayPause();
  return true;
}

void RootViewState::togglePlayPause() {
  auto* container = platform::containerForQml();
  if (!container) return;
  platform::runDetached(shell::togglePlayPause(*container), QStringLiteral("play/pause"));
}

}  // namespace sorvella
