#include "linux/runner/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickWindow>
#include <QStandardPaths>

#include "core/log.h"
#include "platform/channels/channels.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/directories.h"
#include "platform/channels/services.h"
#include "platform/channels/updates.h"
#include "platform/channels/window_service.h"

namespace sorvella::runner {

namespace {
QString supportDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
}  // namespace

bool registerGuarded(const QString& service, const std::function<void()>& registration) {
  try {
    registration();
    return true;
  } catch (...) {
    qCCritical(lcStartup).noquote() << withError(
        QStringLiteral("Registering the %1 service failed; it is left out").arg(service),
        std::current_exception());
    return false;
  }
}

void registerPlatformServices(QQuickWindow* mainWindow) {
  using namespace platform;
  auto& channels = ChannelRegistry::instance();

  // 1-2. Background audio with the desktop's media controls, and the audio session. The
  // playback side replaces the media session's start with the MPRIS service.
  registerGuarded(QStringLiteral("media session"), [&] {
    registerMediaSessionService({[](MediaSessionOptions) -> QCoro::Task<void> { co_return; }});
    registerAudioSessionService(desktopAudioSessionService());
  });
  // 3. Updates from the appcast feed.
  registerGuarded(QStringLiteral("update"), [&] {
    registerUpdateService(std::make_shared<UpdateService>(QCoreApplication::applicationVersion()));
  });
  // 4. The audio player (libmpv, created by the App when first used).
  registerGuarded(QStringLiteral("audio"),
                  [&] { channels.add(QString::fromLatin1(channel::audio)); });
  // 5. Package version information.
  registerGuarded(QStringLiteral("package information"), [&] {
    registerPackageInfoService(desktopPackageInfoService(
        {QCoreApplication::applicationName(), QString::fromUtf8(SORVELLA_BUNDLE_ID),
         QCoreApplication::applicationVersion(), QString::fromUtf8(SORVELLA_BUILD_NUMBER)}));
  });
  // 6. The support and documents directories.
  registerGuarded(QStringLiteral("directories"),
                  [&] { channels.add(QString::fromLatin1(channel::directories)); });
  // 7. Screen information (the window service reads it from the window's screen).
  registerGuarded(QStringLiteral("screen"),
                  [&] { channels.add(QString::fromLatin1(channel::screen)); });
  // 8. Crash and error reports, written under the support directory.
  registerGuarded(QStringLiteral("crash report"), [&] {
    registerCrashReporter(
        std::make_shared<CrashReporter>(QDir(supportDirectory()).filePath("crash_reports")));
  });
  // 9. The cover cache's own index database.
  registerGuarded(QStringLiteral("cover cache index"), [&] {
    registerCoverCacheIndexService(desktopCoverCacheIndexService(supportDirectory));
  });
  // 10. SQLite for the catalogue's database worker (linked in; nothing to set up).
  registerGuarded(QStringLiteral("SQLite"),
                  [&] { channels.add(QString::fromLatin1(channel::sqlite)); });
  // 11. Links, and the clipboard.
  registerGuarded(QStringLiteral("links and clipboard"), [&] {
    registerLinksService(desktopLinksService());
    registerClipboardService(desktopClipboardService());
  });
  // 12. The window.
  registerGuarded(QStringLiteral("window"),
                  [&] { registerWindowService(std::make_shared<WindowService>(mainWindow)); });
}

}  // namespace sorvella::runner
