// The root persistence wrapper's state: the stored play queue restored once, without
// starting playback; the wrapper shows its child whatever becomes of it.
#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace sorvella {

class RootPersistence : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT

 public:
  explicit RootPersistence(QObject* parent = nullptr);
  void classBegin() override {}
  void componentComplete() override;

 private:
  bool started_ = false;
};

}  // namespace sorvella
