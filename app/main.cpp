#include "main.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQuickWindow>

#include "core/dot_env.h"
#include "core/log.h"
#include "features/player/media_session.h"
#include "features/root/app_registrations.h"
#include "features/root/file_watch_shell.h"
#include "features/root/startup_sequence.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/updates.h"
#include "platform/channels/window_service.h"
#include "platform/diagnostics/startup_timeline.h"
#include "platform/reactive/reactive.h"
#include "providers/app_state_persistence.h"
#include "providers/tag_writing.h"
#include "src/bridge/api/tag_bridge.h"

namespace sorvella {

QCoro::Task<void> appMain(EntryPointOptions options) {
  // 1. The native tagging library.
  if (options.initTagBridge) {
    co_await options.initTagBridge();
  } else {
    co_await TagBridge::instance().init();
  }
  qCDebug(lcStartup).noquote() << QStringLiteral("tagging library ready");
  platform::timeline::mark(QStringLiteral("tagging library ready"));
  // 2. The UI binding.
  if (options.initUiBinding) co_await options.initUiBinding();
  // 3. The configuration asset.
  DotEnv::load(options.envAssetPath);
  // 4. The window service.
  co_await platform::windowService().ensureInitialized();
  // 5. and 6. The update feed, and a check in the background.
  auto& updates = platform::updateService();
  co_await updates.setFeedUrl(options.updateFeedUrl);
  co_await updates.checkForUpdatesInBackground();
  // 7. Crash reporting, which then runs the app.
  platform::CrashReportOptions crash;
  crash.endpoint = options.crashReportEndpoint;
  crash.tracesSampleRate = 1.0;
  crash.release = QCoreApplication::applicationName() + "@" + QString::fromUtf8(SORVELLA_VERSION);
  co_await platform::crashReporter().start(crash, options.appRunner);
}

void applyAppLocale() {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QUrl mainWindowUrl() {
  return QUrl(QStringLiteral("qrc:/Sorvella/features/root/Main.qml"));
}

void showApp(QQuickWindow* mainWindow) {
  if (!mainWindow) throw std::runtime_error("There is no main window to show the application in");
  if (!platform::ProviderContainer::root()) {
    auto* container = new platform::ProviderContainer({}, QCoreApplication::instance());
    platform::ProviderContainer::setRoot(container);
  }
  registerShellProvidersForQml();
  // Tag edits still waiting for their quiet period are written before the program ends.
  installTagWriteFlushOnQuit(platform::ProviderContainer::root());
  // So are settings changes still queued or being written (a window moved just before quitting).
  installSettingsFlushOnQuit(platform::ProviderContainer::root());
  // The media keys: replaces the runner's empty media session before start-up starts it.
  registerPlaybackMediaSession();
  // The start-up scan waits until the first screen is drawn; what the application starts that
  // writes to the catalogue, until the start-up sequence is done.
  StartupScanGate::hold();
  StartupDoneGate::hold();
  // The start-up shell shows the window, placed where it was left, as soon as the settings row
  // is read: before the catalogue loads, and also when a step fails, so that failure is seen.
  mainWindow->setProperty("started", true);
}

void sorvellaMain(QQuickWindow* mainWindow, std::function<void(std::exception_ptr)> onFailure) {
  EntryPointOptions options;
  options.appRunner = [mainWindow] { showApp(mainWindow); };
  auto task = [](EntryPointOptions o,
                 std::function<void(std::exception_ptr)> failed) -> QCoro::Task<void> {
    try {
      co_await appMain(std::move(o));
    } catch (...) {
      const auto error = std::current_exception();
      qCCritical(lcStartup).noquote() << withError(QStringLiteral("Start-up failed"), error);
      if (failed) failed(error);
    }
  }(std::move(options), std::move(onFailure));
  (void)task;
}

}  // namespace sorvella
