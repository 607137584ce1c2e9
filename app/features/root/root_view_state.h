// The root view's state: the window geometry written back after every move, resize,
// minimise and maximise; the theme's brightness passed to the window; Space as play/pause.
#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

namespace sorvella {

namespace platform {
class WindowService;
}

// Stores the size, then the position, stored truncated toward zero.
QCoro::Task<void> saveWindowPosition(platform::WindowService& window, platform::ProviderContainer& container);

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

}  // namespace sorvella
