// The App library's entry point: the seven start-up steps, each awaited before the next,
// then the app runner, which shows the start-up shell in the main window.
#pragma once

#include <QString>
#include <QUrl>
#include <exception>
#include <functional>

#include <qcoro/qcorotask.h>

class QQuickWindow;

namespace sorvella {

struct EntryPointOptions {
  // The configuration asset.
  QString envAssetPath = QStringLiteral(":/assets/.env");
  // Step 1: loads libquillon and prepares its call interface.
  std::function<QCoro::Task<void>()> initTagBridge;
  // Step 2: the UI binding (the runner already made the engine and the main window).
  std::function<QCoro::Task<void>()> initUiBinding;
  // Build settings: empty turns the update check and the report upload off.
  QUrl updateFeedUrl = QUrl(QString::fromUtf8(SORVELLA_UPDATE_FEED_URL));
  QUrl crashReportEndpoint = QUrl(QString::fromUtf8(SORVELLA_CRASH_REPORT_ENDPOINT));
  // Step 7: what the crash reporter runs once its handlers are in place.
  std::function<void()> appRunner;
};

// `main`: any failing step ends it with that error before the app runner is called.
QCoro::Task<void> appMain(EntryPointOptions options);

// English (United States), the application's only locale, as the default of every number and
// date the screens format, whatever the desktop's language. The C library's numbers stay "C".
void applyAppLocale();

// The main window's QML, which the runner's engine creates hidden: it shows nothing until the
// app runner starts it.
QUrl mainWindowUrl();

// What the runner calls: runs `appMain` with the real steps and `mainWindow`'s app runner.
// A failure is logged and handed to `onFailure` (the runner quits with an error).
void sorvellaMain(QQuickWindow* mainWindow, std::function<void(std::exception_ptr)> onFailure);

// The app runner: the root provider container (no overrides) around a StartupShell whose
// child is a MusicApp, shown in `mainWindow`.
void showApp(QQuickWindow* mainWindow);

}  // namespace sorvella
