/*
 * Asks the desktop's file manager over D-Bus to show files, and opens their folders when that
 * fails. One pass over the paths collects both the URIs for the request and the distinct folders
 * for the fallback, so both work from the same files.
 */
#include "platform/process/file_reveal.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>

#include <qcoro/qcorodbuspendingcall.h>

namespace sorvella::platform {

namespace {
Q_LOGGING_CATEGORY(lcReveal, "sorvella.platform.reveal")
}

QCoro::Task<bool> revealInFileManager(QStringList paths, RevealOptions options) {
  QStringList uris;
  QStringList folders;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    // exists() follows links, so the second test keeps a link whose target is gone: the link
    // itself can still be shown.
    if (!info.exists() && !info.isSymLink()) continue;
    uris << QString::fromUtf8(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded());
    const QString folder = info.absolutePath();
    if (!folders.contains(folder)) folders << folder;
  }
  // Having nothing to show counts as success, and the bus is not contacted.
  if (uris.isEmpty()) co_return true;

  const QDBusConnection bus = options.bus ? *options.bus : QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The second argument is a startup-notification id, which we do not have.
    call << uris << QString();
    const QDBusPendingCall pending = bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    // Any other reply, such as an error for an absent service, falls through to the folders.
    if (reply.type() == QDBusMessage::ReplyMessage) co_return true;
    qCInfo(lcReveal) << "no file manager to reveal files in, opening their folders:"
                     << reply.errorName() << reply.errorMessage();
  }

  bool any = false;
  for (const QString& folder : folders) {
    const QUrl url = QUrl::fromLocalFile(folder);
    const bool opened = options.openUrl ? options.openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened) qCWarning(lcReveal) << "cannot open" << folder;
    // One opened folder is enough for true, and a failure does not stop the remaining folders.
    any = any || opened;
  }
  co_return any;
}

}  // namespace sorvella::platform
