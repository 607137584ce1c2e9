// Loads a QML component of the Sorvella module offscreen for tests.
#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace sorvella::test {

class QmlLoader {
 public:
  QmlLoader();
  ~QmlLoader();
  QQmlEngine& engine() { return *engine_; }
  // Creates the component from inline QML source (imports included), placing a visual item
  // in an offscreen window of the given size. Returns null and records errors on failure.
  QObject* create(const QByteArray& source, const QVariantMap& properties = {},
                  QSize windowSize = {800, 600});
  QString errors() const { return errors_; }
  QQuickWindow* window() { return window_.get(); }

 private:
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQuickWindow> window_;
  std::unique_ptr<QQmlComponent> component_;
  QObject* object_ = nullptr;
  QString errors_;
};

// Finds a child object by objectName, searching QML items and plain QObjects.
QObject* findByName(QObject* root, const QString& objectName);

}  // namespace sorvella::test
