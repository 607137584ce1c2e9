// The start-up shell's sequence: paths, the catalogue, the last root section, the audio
// services; each step awaited before the next. A failing step leaves the sequence failed for
// good, and the shell shows the failure's message in place of its busy indicator. Once done, the
// catalogue's pages are checked for damage in the background; damage found fails the sequence
// after all, and the shell shows it in place of the application.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <functional>

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

namespace sorvella {

struct StartupSteps {
  std::function<QCoro::Task<void>()> setupPaths;
  // Shows the window before the catalogue loads, at the stored geometry when
  // `readStoredGeometry` (the paths are set up); runs also when the paths fail, and never fails.
  // None in tests that have no window.
  std::function<QCoro::Task<void>(platform::ProviderContainer&, bool readStoredGeometry)>
      showWindow;
  std::function<QCoro::Task<void>(platform::ProviderContainer&)> loadCatalogue;
  std::function<QCoro::Task<void>(platform::ProviderContainer&)> restoreLastRootSection;
  std::function<QCoro::Task<void>()> startAudio;
  // Portrait orientation: nothing to ask for on a desktop.
  std::function<QCoro::Task<void>()> setOrientation;
  // After the sequence is done: fails when the catalogue turns out damaged. None in tests that
  // have no catalogue.
  std::function<QCoro::Task<void>(platform::ProviderContainer&)> checkCatalogue;

  // The real steps.
  static StartupSteps standard();
};

// True once every step has run.
QCoro::Task<bool> runStartup(platform::ProviderContainer& container, StartupSteps steps);

// Selects the stored section unless it is `search` or names none.
QCoro::Task<void> restoreLastRootSection(platform::ProviderContainer& container);
// Starts the media session ("Audio playback", ongoing), then the audio session, whose
// failure is ignored.
QCoro::Task<void> startAudio();

class StartupSequence : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool done READ done NOTIFY doneChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
  // What failed, for the user: the failing step's error (empty until a step fails).
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY failedChanged)

 public:
  explicit StartupSequence(QObject* parent = nullptr);
  bool done() const { return done_; }
  bool failed() const { return failed_; }
  QString errorMessage() const { return errorMessage_; }
  void classBegin() override {}
  void componentComplete() override;

  // Tests only: the steps the next sequences run (empty restores the real ones).
  static void setStepsForTesting(std::optional<StartupSteps> steps);

 signals:
  void doneChanged();
  void failedChanged();

 private:
  bool done_ = false;
  bool failed_ = false;
  bool started_ = false;
  QString errorMessage_;
};

}  // namespace sorvella
