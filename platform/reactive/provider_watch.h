// A QML-side watcher of one provider (or family member) of the root container, for as long
// as it exists: exposes the value, whether it is loading and the error text, with change
// signals. The App library registers it as the QML element `Watch`.
#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <memory>

#include "platform/reactive/element.h"

namespace sorvella::platform {

class ProviderWatch : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QString provider READ providerName WRITE setProviderName NOTIFY providerChanged)
  Q_PROPERTY(QVariant argument READ argument WRITE setArgument NOTIFY argumentChanged)
  Q_PROPERTY(QVariant value READ value NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)

 public:
  explicit ProviderWatch(QObject* parent = nullptr);
  ~ProviderWatch() override;

  QString providerName() const { return name_; }
  void setProviderName(const QString& name);
  QVariant argument() const { return argument_; }
  void setArgument(const QVariant& argument);

  QVariant value() const;
  bool loading() const;
  bool hasValue() const { return value().isValid(); }
  QString error() const;

  Q_INVOKABLE void invalidate();

  void classBegin() override {}
  void componentComplete() override;

 signals:
  void providerChanged();
  void argumentChanged();
  void changed();

 private:
  void attach();
  void detach();

  QString name_;
  QVariant argument_;
  bool complete_ = false;
  std::shared_ptr<const ProviderBase> provider_;
  std::weak_ptr<ElementBase> element_;
  int listenerId_ = 0;
};

}  // namespace sorvella::platform
