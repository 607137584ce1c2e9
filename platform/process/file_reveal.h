// Showing files in the desktop's file manager ("reveal").
#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace sorvella::platform {

struct RevealOptions {
  // Where to ask for the file manager; the session bus when unset.
  std::optional<QDBusConnection> bus;
  // Opens a folder when no file manager answers; QDesktopServices::openUrl when unset.
  std::function<bool(const QUrl&)> openUrl;
};

// Shows `paths` selected in the file manager, all of them in one request to the desktop's
// org.freedesktop.FileManager1 service (ShowItems). Without that service (or when it answers
// with an error) each distinct folder holding one of the files is opened instead, in order.
// Paths that do not exist are left out, so a missing file shows nothing. Completes when the
// request has been answered, with false when nothing on the desktop could show the files
// (neither the file manager nor anything that opens a folder); failures are logged, never
// thrown.
QCoro::Task<bool> revealInFileManager(QStringList paths, RevealOptions options = {});

}  // namespace sorvella::platform
