// The start-up shell's sequence: paths, the catalogue, the last root section, the audio
// services. The last section is restored while the catalogue loads (both wait for the settings
// row, which the load reads first), and from then on the shell makes the application, hidden,
// for that section; every other step is awaited before the next. A failing step leaves the
// sequence failed for good, and the shell shows the failure's message in place of its busy
// indicator (the hidden application goes). Once done, the catalogue's pages are checked for
// damage in the background; damage found fails the sequence after all, and the shell shows it in
// place of the application.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <functional>

#include <qcoro/qcorotask.h>

#include "platform/async/completer.h"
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

// True once every step has run. `prepared` is called once the last section is restored while
// the catalogue is still loading, never after a failure.
QCoro::Task<bool> runStartup(platform::ProviderContainer& container, StartupSteps steps,
                             std::function<void()> prepared = {});

// The application is made while the catalogue loads. What it starts that writes to the catalogue
// or follows the library folders (the play-queue restore, the file-watch shell) waits behind this
// gate, which a start-up sequence opens once it is done. Open unless the program holds it: the
// app runner holds it before the start-up shell comes, and a failed start leaves it closed; tests
// that make those parts alone find it open.
class StartupDoneGate {
 public:
  static void hold();
  static void release();
  static bool isOpen();
  static platform::SharedFuture<void> opened();
};

// Selects the stored section unless it is `search` or names none.
QCoro::Task<void> restoreLastRootSection(platform::ProviderContainer& container);
// Starts the media session ("Audio playback", ongoing), then the audio session, whose
// failure is ignored.
QCoro::Task<void> startAudio();

class StartupSequence : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // The last section is restored while the catalogue loads: the application can be made, hidden.
  // Stays true when the sequence fails (look at `failed`).
  Q_PROPERTY(bool prepared READ prepared NOTIFY preparedChanged)
  Q_PROPERTY(bool done READ done NOTIFY doneChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
  // What failed, for the user: the failing step's error (empty until a step fails).
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY failedChanged)

 public:
  explicit StartupSequence(QObject* parent = nullptr);
  bool prepared() const { return prepared_; }
  bool done() const { return done_; }
  bool failed() const { return failed_; }
  QString errorMessage() const { return errorMessage_; }
  void classBegin() override {}
  void componentComplete() override;

  // Tests only: the steps the next sequences run (empty restores the real ones).
  static void setStepsForTesting(std::optional<StartupSteps> steps);

 signals:
  void preparedChanged();
  void doneChanged();
  void failedChanged();

 private:
  bool prepared_ = false;
  bool done_ = false;
  bool failed_ = false;
  bool started_ = false;
  QString errorMessage_;
};

}  // namespace sorvella
