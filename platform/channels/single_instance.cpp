/*
 * Decides whether this process is the first for a given bus name. claim() exports this object and
 * then tries to take the name; if that fails it withdraws the object and calls Activate on the
 * holder, where the call comes out as the activationRequested() signal.
 */
#include "platform/channels/single_instance.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace sorvella::platform {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

QString SingleInstance::serviceNameFor(const QString& prefix, const QString& key) {
  // Bus name elements take [A-Za-z0-9_-] and must not begin with a digit.
  const QByteArray digest =
      QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
  // The "k" keeps the element from starting with a digit, as a hex digest may. Half of the SHA-256
  // text is used: prefix "a.b" gives "a.b.k" plus 32 hex digits, 37 characters.
  return prefix + QStringLiteral(".k") + QString::fromLatin1(digest);
}

SingleInstance::Claim SingleInstance::claim(const QString& serviceName,
                                            const QDBusConnection& connection) {
  error_.clear();
  if (!connection.isConnected()) {
    error_ = QStringLiteral("no session bus: %1").arg(connection.lastError().message());
    return Claim::noBus;
  }
  // A copy, because exporting needs a non-const object; copies of a QDBusConnection share one
  // connection.
  QDBusConnection bus = connection;
  // The object first, so a start that finds the name taken can always reach it.
  if (!bus.registerObject(QString::fromLatin1(kObjectPath), this,
                          QDBusConnection::ExportScriptableSlots)) {
    error_ = QStringLiteral("cannot export %1: %2")
                 .arg(QString::fromLatin1(kObjectPath), bus.lastError().message());
    return Claim::noBus;
  }
  if (bus.registerService(serviceName)) return Claim::first;
  bus.unregisterObject(QString::fromLatin1(kObjectPath));

  QDBusMessage call = QDBusMessage::createMethodCall(serviceName, QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("io.sorvella.SingleInstance"),
                                                     QStringLiteral("Activate"));
  // Blocks this thread for up to ten seconds. An error reply or a timeout both end as unanswered.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 10'000);
  if (reply.type() == QDBusMessage::ReplyMessage) return Claim::handedOver;
  error_ = QStringLiteral("%1 did not answer: %2").arg(serviceName, reply.errorMessage());
  return Claim::unanswered;
}

void SingleInstance::Activate() {
  emit activationRequested();
}

}  // namespace sorvella::platform
