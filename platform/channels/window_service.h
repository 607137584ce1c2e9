// The window service: size, position, title-bar style, brightness and the events of the one
// main window.
//
// Sizes and positions are the window's normal (restored) geometry, also while it is minimised
// or maximised, so what is stored brings the window back as the user last arranged it. A
// geometry change counts as a move or resize only once it has settled in the normal state
// (maximising resizes the window before the window system reports the new state).
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QWindow>
#include <memory>

#include <qcoro/qcorotask.h>

namespace sorvella::platform {

enum class TitleBarStyle { normal, hidden };
enum class WindowBrightness { light, dark };

class WindowService : public QObject {
  Q_OBJECT

 public:
  explicit WindowService(QWindow* window = nullptr, QObject* parent = nullptr);
  ~WindowService() override;

  void bind(QWindow* window);
  QWindow* window() const { return window_; }

  // Fails when no window is bound.
  virtual QCoro::Task<void> ensureInitialized();
  // Linux keeps the system's decorations: the style is remembered, the frame left alone.
  virtual QCoro::Task<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility);
  virtual QCoro::Task<void> setSize(QSizeF size);
  virtual QCoro::Task<void> setPosition(QPointF position);
  virtual QCoro::Task<QSizeF> getSize();
  virtual QCoro::Task<QPointF> getPosition();
  // Restores a minimised window first; showing raises and activates it.
  virtual QCoro::Task<void> show();
  virtual QCoro::Task<void> focus();
  virtual QCoro::Task<void> setBrightness(WindowBrightness brightness);

  WindowBrightness brightness() const { return brightness_; }
  TitleBarStyle titleBarStyle() const { return titleBarStyle_; }
  QRectF normalGeometry() const { return normal_; }
  // How long a geometry change must hold before it counts (tests shorten it).
  void setSettleInterval(int ms) { settle_.setInterval(ms); }

 signals:
  void moved();
  void resized();
  void minimized();
  void maximized();
  void restored();
  void focused();
  void blurred();

 private:
  void requireWindow() const;
  void geometryChanged();
  void commitGeometry();
  void stateChanged(Qt::WindowState state);

  QPointer<QWindow> window_;
  QRectF normal_;
  QTimer settle_;
  Qt::WindowState lastState_ = Qt::WindowNoState;
  TitleBarStyle titleBarStyle_ = TitleBarStyle::normal;
  WindowBrightness brightness_ = WindowBrightness::light;
  QList<QMetaObject::Connection> connections_;
};

// The registered service (throws MissingChannelError before the runner registered one).
WindowService& windowService();
void registerWindowService(std::shared_ptr<WindowService> service);

}  // namespace sorvella::platform
