/*
 * Links the root view to its native window and steers keyboard focus inside it. Window signals
 * start a coroutine that reads the geometry and stores it, while the theme's brightness goes the
 * other way, held back until the QML component is complete. Focus handling watches the window's
 * events through a filter: key and mouse presses decide whether a focus ring is shown, and a press
 * outside a focused text field moves the focus once that press has been delivered. Failures of the
 * window calls are logged and do not reach QML.
 */
#include "features/root/root_view_state.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "features/root/shell_wiring.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/window_service.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

// Both arguments are references used after suspension, so they must outlive the coroutine. The row
// is updated once, after both reads have succeeded; if either throws, the stored geometry stays as
// it was.
QCoro::Task<void> saveWindowPosition(platform::WindowService& window,
                                     platform::ProviderContainer& container) {
  const QSizeF size = co_await window.getSize();
  const QPointF position = co_await window.getPosition();
  // Truncation goes toward zero on both sides: 10.7 becomes 10 and -10.7 becomes -10, where floor
  // would give -11.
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
  // A failure here is only logged, so the view still loads, without saving its geometry.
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
  // A brightness set while the component was loading has been stored but not passed on. It is
  // cleared first because setDark returns early for an equal value; the replay emits darkChanged
  // once more.
  if (dark_) {
    const bool d = *dark_;
    dark_.reset();
    setDark(d);
  }
}

void RootViewState::save() {
  auto* container = platform::containerForQml();
  if (!container) return;
  // The container is a parameter and not a capture: parameters are copied into the coroutine's
  // frame, whereas captures would die with this temporary lambda at the first suspension.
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
  // An unset value equals neither true nor false, so even a first setDark(false) gets through to
  // the window.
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
  // Only these four modifiers count. Others, such as the keypad flag, are masked out, so they do
  // not stop Space from working, while Shift+Space is refused.
  const auto held =
      modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  return key == Qt::Key_Space && held == Qt::NoModifier;
}

// Returns true for a matching key even when there is no container and nothing is toggled.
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

// Compares class names, which needs no private Qt headers and also matches derived types such as
// the TextField and TextArea controls. Null gives false.
bool isTextInput(const QQuickItem* item) {
  return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

namespace {

// A popup's items (a menu, a dialog, a field's completion list) lie in the window's overlay.
bool inPopup(const QQuickItem* item) {
  for (; item; item = item->parentItem()) {
    if (item->inherits("QQuickPopupItem") || item->inherits("QQuickOverlay")) return true;
  }
  return false;
}

// The view that a press on `item` lands in: the nearest list, grid, table or other flickable
// around it.
QQuickItem* viewAround(QQuickItem* item) {
  for (; item; item = item->parentItem()) {
    // A disabled view is passed over and the search goes on outward, so an enabled view around it
    // can still be found.
    if (item->inherits("QQuickFlickable") && item->isEnabled()) return item;
  }
  return nullptr;
}

}  // namespace

QQuickItem* itemAtScenePoint(QQuickItem* root, const QPointF& scenePoint) {
  // Rules out the whole subtree, as children of a hidden, disabled or fully transparent item
  // cannot be hit either.
  if (!root || !root->isVisible() || !root->isEnabled() || root->opacity() <= 0) return nullptr;
  // Children paint in the order of their z, then of their place; the last painted is on top.
  QList<QQuickItem*> children = root->childItems();
  // The sort must be stable to keep sibling order among equal z. Children A, B, C with z 0, 1, 0
  // become A, C, B, and the backward walk below tests B, then C, then A.
  std::stable_sort(children.begin(), children.end(),
                   [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
  const bool inside = root->contains(root->mapFromScene(scenePoint));
  // Only a clipping item ends the search here. Children may reach beyond a parent that does not
  // clip, so they are still tested when the point is outside it.
  if (root->clip() && !inside) return nullptr;
  for (auto it = children.crbegin(); it != children.crend(); ++it) {
    if (QQuickItem* hit = itemAtScenePoint(*it, scenePoint)) return hit;
  }
  return inside ? root : nullptr;
}

KeyboardFocus::KeyboardFocus(QQuickItem* parent) : QQuickItem(parent) {}

KeyboardFocus::~KeyboardFocus() {
  if (window_) window_->removeEventFilter(this);
}

void KeyboardFocus::setFallback(QQuickItem* item) {
  if (fallback_ == item) return;
  fallback_ = item;
  emit fallbackChanged();
}

void KeyboardFocus::itemChange(ItemChange change, const ItemChangeData& data) {
  // The window is null when the item leaves its scene, which makes watch() let go of the old one.
  if (change == ItemSceneChange) watch(data.window);
  QQuickItem::itemChange(change, data);
}

// Moves the event filter and the focus connection from the old window to the new one. The old
// window must be released before window_ is overwritten, or its events would keep arriving here.
// The ring is worked out again at the end because the new window has its own focus item, or none.
void KeyboardFocus::watch(QQuickWindow* window) {
  if (window_ == window) return;
  if (window_) window_->removeEventFilter(this);
  disconnect(focusConnection_);
  window_ = window;
  if (window_) {
    window_->installEventFilter(this);
    focusConnection_ =
        connect(window_, &QQuickWindow::activeFocusItemChanged, this, &KeyboardFocus::updateRing);
  }
  updateRing();
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (!keyboardUsedLast_) {
          keyboardUsedLast_ = true;
          updateRing();
        }
        break;
      case QEvent::MouseButtonPress:
        if (keyboardUsedLast_) {
          keyboardUsedLast_ = false;
          updateRing();
        }
        // Runs before the window handles the press, so the focus item seen there is still the one
        // from before the click.
        pointerPressed(static_cast<QMouseEvent*>(event)->scenePosition());
        break;
      default:
        break;
    }
  }
  // The base filter does not consume the event, so presses and keys go on to the window as usual.
  return QQuickItem::eventFilter(watched, event);
}

void KeyboardFocus::pointerPressed(const QPointF& scenePoint) {
  QQuickItem* focused = window_ ? window_->activeFocusItem() : nullptr;
  // Past this line a text field is focused, hence window_ is not null, and the press lies outside
  // that field.
  if (!isTextInput(focused) || focused->contains(focused->mapFromScene(scenePoint))) return;
  QQuickItem* target = itemAtScenePoint(window_->contentItem(), scenePoint);
  // A press in a popup leaves the field focused, so choosing from its completion list does not
  // take the focus away.
  if (!target || inPopup(target)) return;
  // Once the press has been delivered: what it focused itself (another field, a control that
  // takes the focus) stays focused; otherwise the view under the pointer takes the focus.
  QTimer::singleShot(
      0, this,
      [this, field = QPointer<QQuickItem>(focused), pressed = QPointer<QQuickItem>(target)] {
        // Everything is checked again because the field, the pressed item or the window may have
        // gone by now, or the press may have moved the focus itself.
        if (!field || !window_ || window_->activeFocusItem() != field) return;
        field->setFocus(false, Qt::MouseFocusReason);
        QQuickItem* view = pressed ? viewAround(pressed) : nullptr;
        if (view) {
          // The view wins over the fallback, which is used only if no view was found and the
          // window has no focus item after the field let go.
          view->forceActiveFocus(Qt::MouseFocusReason);
        } else if (fallback_ && window_->activeFocusItem() == nullptr) {
          fallback_->forceActiveFocus(Qt::MouseFocusReason);
        }
      });
}

// Called when the focus item, the window or the last-used input device changes, as each can alter
// the answer. Tabbing to a button names it; a mouse press then clears it even though the button
// may keep the focus.
void KeyboardFocus::updateRing() {
  QQuickItem* focused = window_ ? window_->activeFocusItem() : nullptr;
  // Only a control that Tab stops at: the views and scopes that hold the focus for their
  // children get no ring around them.
  QQuickItem* next = keyboardUsedLast_ && focused && focused->activeFocusOnTab() &&
                             !isTextInput(focused) && focused->isVisible()
                         ? focused
                         : nullptr;
  if (ringTarget_ == next) return;
  ringTarget_ = next;
  emit ringTargetChanged();
}

}  // namespace sorvella
