// One running program per key (a folder it owns) on the session bus, as desktop programs do:
// the first start takes a well-known name made from the key; a later start asks the holder to
// bring its window forward and ends. Without a session bus every start runs on its own.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace sorvella::platform {

class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "io.sorvella.SingleInstance")

 public:
  enum class Claim {
    first,       // this process holds the name
    handedOver,  // another holds it and was asked to activate: this one should end
    unanswered,  // another holds it but did not answer
    noBus,       // no session bus: nothing to claim
  };

  static constexpr const char* kObjectPath = "/io/sorvella/SingleInstance";

  explicit SingleInstance(QObject* parent = nullptr);

  // A valid bus name below `prefix` for `key`: the same key always gives the same name, two
  // keys practically never one.
  static QString serviceNameFor(const QString& prefix, const QString& key);

  Claim claim(const QString& serviceName,
              const QDBusConnection& bus = QDBusConnection::sessionBus());
  // Why the last claim was not `first`, for the log.
  QString error() const { return error_; }

  // Called over the bus by a later start.
 public Q_SLOTS:
  Q_SCRIPTABLE void Activate();

 signals:
  void activationRequested();

 private:
  QString error_;
};

}  // namespace sorvella::platform
