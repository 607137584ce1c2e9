// The root view's state: the window geometry written back after every move, resize,
// minimise and maximise; the theme's brightness passed to the window; Space as play/pause;
// and how the keyboard focus follows the user in the main window: a press of the pointer
// outside the focused text field takes the focus out of it (to the view under the pointer), so
// keys the field kept for itself (Space) reach the views and the root again, and the control
// that the keyboard moved the focus to is named, for the focus ring to be drawn around it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

namespace sorvella {

namespace platform {
class WindowService;
}

// Stores the size, then the position, stored truncated toward zero.
QCoro::Task<void> saveWindowPosition(platform::WindowService& window,
                                     platform::ProviderContainer& container);

class RootViewState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // The theme's brightness, given by the view; passed to the window when it changes.
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

 public:
  explicit RootViewState(QObject* parent = nullptr);
  ~RootViewState() override;
  bool dark() const { return dark_.value_or(false); }
  void setDark(bool dark);
  void classBegin() override {}
  void componentComplete() override;

  // Space: pauses when playing, else plays. Failures reach the global handlers.
  Q_INVOKABLE void togglePlayPause();

  // Whether a key press toggles playback: Space without Control, Shift, Alt or Meta.
  static bool isPlayPauseKey(int key, Qt::KeyboardModifiers modifiers);
  Q_INVOKABLE bool handleKey(int key, int modifiers);

 signals:
  void darkChanged();

 private:
  void save();
  std::optional<bool> dark_;
  bool complete_ = false;
  QList<QMetaObject::Connection> connections_;
};

// Whether `item` is a text input (a text field, a text area), which draws its own focus.
bool isTextInput(const QQuickItem* item);

// The deepest visible, enabled item at `scenePoint` under `root` (topmost first, as the pointer
// reaches them); null when none is there.
QQuickItem* itemAtScenePoint(QQuickItem* root, const QPointF& scenePoint);

class KeyboardFocus : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // Where focus goes when a press outside a text field finds no view to take it.
  Q_PROPERTY(QQuickItem* fallback READ fallback WRITE setFallback NOTIFY fallbackChanged)
  // The control holding the keyboard focus while the keyboard was used last, when it is one
  // that Tab stops at and not a text input; null while the pointer was used last.
  Q_PROPERTY(QQuickItem* ringTarget READ ringTarget NOTIFY ringTargetChanged)

 public:
  explicit KeyboardFocus(QQuickItem* parent = nullptr);
  ~KeyboardFocus() override;

  QQuickItem* fallback() const { return fallback_; }
  void setFallback(QQuickItem* item);
  QQuickItem* ringTarget() const { return ringTarget_; }

 signals:
  void fallbackChanged();
  void ringTargetChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QQuickWindow* window);
  void pointerPressed(const QPointF& scenePoint);
  void updateRing();

  QPointer<QQuickWindow> window_;
  QPointer<QQuickItem> fallback_;
  QPointer<QQuickItem> ringTarget_;
  QMetaObject::Connection focusConnection_;
  bool keyboardUsedLast_ = false;
};

}  // namespace sorvella
