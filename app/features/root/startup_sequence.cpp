/*
 * Runs the start-up steps in order and turns their outcome into the properties the start-up shell
 * binds to. StartupSequence begins when QML has completed it, takes the test steps or the standard
 * ones, and passes them to runStartup, which reports success by returning true and failure by
 * throwing. The wrapping coroutine then opens the process-wide gate and sets done, or stores the
 * message and sets failed. The catalogue check comes after done and can still turn it into failed.
 */
#include "features/root/startup_sequence.h"

#include <QPointer>

#include "core/log.h"
#include "core/paths.h"
#include "features/root/navigation_keys.h"
#include "features/root/root_navigation.h"
#include "features/root/shell_wiring.h"
#include "features/root/window_restore.h"
#include "platform/async/gate.h"
#include "platform/channels/services.h"
#include "platform/diagnostics/startup_timeline.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

namespace {
std::optional<StartupSteps>& testSteps() {
  static std::optional<StartupSteps> steps;
  return steps;
}

platform::Gate& doneGate() {
  static platform::Gate gate;
  return gate;
}
}  // namespace

void StartupDoneGate::hold() {
  doneGate().hold();
}

void StartupDoneGate::release() {
  doneGate().release();
}

bool StartupDoneGate::isOpen() {
  return doneGate().isOpen();
}

platform::SharedFuture<void> StartupDoneGate::opened() {
  return doneGate().opened();
}

StartupSteps StartupSteps::standard() {
  StartupSteps s;
  s.setupPaths = [] { return Paths::setupPaths(); };
  s.showWindow = [](platform::ProviderContainer& c, bool readStoredGeometry) {
    return showWindowPlaced(c, readStoredGeometry);
  };
  s.loadCatalogue = [](platform::ProviderContainer& c) { return shell::loadCatalogue(c); };
  s.restoreLastRootSection = [](platform::ProviderContainer& c) {
    // The qualifier is needed: inside this member function the bare name would find the
    // StartupSteps field, not the free function. The same holds for startAudio below.
    return sorvella::restoreLastRootSection(c);
  };
  s.startAudio = [] { return sorvella::startAudio(); };
  s.setOrientation = []() -> QCoro::Task<void> { co_return; };
  s.checkCatalogue = [](platform::ProviderContainer& c) { return shell::checkCatalogue(c); };
  return s;
}

QCoro::Task<bool> runStartup(platform::ProviderContainer& container, StartupSteps steps,
                             std::function<void()> prepared) {
  // Kept instead of thrown at once, so that the window is shown first and the user has somewhere
  // to read the error. The window step learns of it through its flag and then does not read the
  // stored geometry.
  std::exception_ptr pathsFailure;
  try {
    co_await steps.setupPaths();
  } catch (...) {
    pathsFailure = std::current_exception();
  }
  if (steps.showWindow) {
    try {
      auto show = steps.showWindow(container, !pathsFailure);
      co_await std::move(show);
    } catch (...) {
      qCCritical(lcStartup).noquote()
          << withError(QStringLiteral("Showing the window failed"), std::current_exception());
    }
  }
  if (pathsFailure) std::rethrow_exception(pathsFailure);
  // Started here, awaited below: the section is known as soon as the settings row is read, and
  // the application for it is made while the rest of the catalogue comes in.
  auto catalogue = steps.loadCatalogue(container);
  std::exception_ptr restoreFailure;
  try {
    auto restore = steps.restoreLastRootSection(container);
    co_await std::move(restore);
  } catch (...) {
    restoreFailure = std::current_exception();
  }
  // A load that has failed already (the file refused at its opening) is what the user sees:
  // nothing is made for it.
  if (!restoreFailure && !catalogue.isReady() && prepared) prepared();
  co_await std::move(catalogue);
  platform::timeline::mark(QStringLiteral("catalogue loaded"));
  // Rethrown only after the catalogue has been awaited, so when both fail the catalogue's error is
  // the one reported.
  if (restoreFailure) std::rethrow_exception(restoreFailure);
  co_await steps.startAudio();
  co_await steps.setOrientation();
  platform::timeline::mark(QStringLiteral("start-up sequence done"));
  co_return true;
}

QCoro::Task<void> restoreLastRootSection(platform::ProviderContainer& container) {
  const AppStatePersistenceData settings = co_await shell::loadedSettings(container);
  if (const auto key = sectionToRestore(settings.lastActiveRootSection)) {
    container.notifier(rootNavigationProvider).selectKey(*key);
  }
}

QCoro::Task<void> startAudio() {
  platform::MediaSessionOptions options;
  options.notificationChannelName = QStringLiteral("Audio playback");
  options.notificationChannelId = QString::fromUtf8(SORVELLA_BUNDLE_ID);
  options.ongoingNotification = true;
  // Outside the try: a media session that cannot start fails the whole start-up, unlike the audio
  // session below.
  co_await platform::mediaSessionService().start(options);
  try {
    co_await platform::audioSessionService().configureForMusic();
  } catch (...) {
  }
}

StartupSequence::StartupSequence(QObject* parent) : QObject(parent) {}

void StartupSequence::setStepsForTesting(std::optional<StartupSteps> steps) {
  // Read once, when a sequence starts, so one already running keeps its steps.
  testSteps() = std::move(steps);
}

void StartupSequence::componentComplete() {
  if (started_) return;
  started_ = true;
  auto* container = platform::containerForQml();
  QPointer<StartupSequence> self(this);
  // The lambda captures nothing and takes all it needs as parameters, which are copied into the
  // coroutine frame; captures would die with the temporary lambda at the first suspension.
  auto task = [](QPointer<StartupSequence> self, platform::ProviderContainer* c,
                 StartupSteps steps) -> QCoro::Task<void> {
    bool ok = false;
    QString message;
    // Call it only from a catch block, since it reads the exception being handled.
    const auto failed = [&message] {
      qCCritical(lcStartup).noquote()
          << withError(QStringLiteral("Start-up failed"), std::current_exception());
      message = describeError(std::current_exception());
    };
    // Taken out before steps is moved into runStartup, because the check runs after that call.
    auto check = std::move(steps.checkCatalogue);
    try {
      // Thrown inside the try so that a missing container is shown like any failed step.
      if (!c) throw std::runtime_error("There is no root provider container");
      std::function<void()> prepared = [self] {
        if (!self || self->prepared_) return;
        platform::timeline::mark(QStringLiteral("last section restored"));
        self->prepared_ = true;
        emit self->preparedChanged();
      };
      auto run = runStartup(*c, std::move(steps), std::move(prepared));
      ok = co_await std::move(run);
    } catch (...) {
      failed();
    }
    // The object may have been destroyed during the wait, so self is tested after each await
    // before it is used.
    if (!self) co_return;
    if (ok) {
      // Opened before done is announced, so whatever reacts to doneChanged finds the gate open.
      StartupDoneGate::release();
      self->done_ = true;
      emit self->doneChanged();
      if (!check) co_return;
      try {
        auto checked = check(*c);
        co_await std::move(checked);
        co_return;
      } catch (...) {
        failed();
      }
      if (!self) co_return;
      // The application goes: a refused catalogue is shown as a failed start.
      self->done_ = false;
      emit self->doneChanged();
    }
    // Set before the signal, because errorMessage and failed share failedChanged. The fixed text
    // covers an error whose description is empty.
    self->errorMessage_ = message.isEmpty() ? QStringLiteral("Start-up failed") : message;
    self->failed_ = true;
    emit self->failedChanged();
  }(self, container, testSteps().value_or(StartupSteps::standard()));
  (void)task;
}

}  // namespace sorvella
