/*
 * Opens dialogs and outside links for the user interface. Dialog requests end in Dialogs::open,
 * which only emits openRequested with a component address and its properties, leaving the showing
 * to whoever is connected. Links methods first check that the address they need is not empty, then
 * start a coroutine through runTelling, which turns an exception into a log line and a notice.
 * Dialogs and Links are single objects shared with the QML engine but kept under C++ ownership.
 */
#include "features/shared/dialogs.h"

#include <QQmlEngine>
#include <stdexcept>

#include "core/log.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/services.h"
#include "platform/channels/updates.h"

namespace sorvella {

// Made on first use and never deleted, so C++ callers and QML get the same object whichever asks
// first.
Dialogs* Dialogs::instance() {
  static Dialogs* dialogs = new Dialogs();
  return dialogs;
}

Dialogs* Dialogs::create(QQmlEngine*, QJSEngine*) {
  // Without C++ ownership the engine could delete the object that instance() goes on handing out.
  QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
  return instance();
}

void Dialogs::open(const QUrl& component, const QVariantMap& properties) {
  emit openRequested(component, properties);
}

void Dialogs::openAbout() {
  open(QUrl(QStringLiteral("qrc:/Sorvella/features/shared/AppAboutDialog.qml")));
}

void Dialogs::notify(const QString& text) {
  qCInfo(lcUi).noquote() << "Told the user:" << text;
  open(QUrl(QStringLiteral("qrc:/Sorvella/features/shared/NoticeDialog.qml")),
       {{QStringLiteral("text"), text}});
}

QString notInThisBuild(const QString& what) {
  return QStringLiteral("%1 is not available in this build of Sorvella.").arg(what);
}

void runTelling(QCoro::Task<void> task, QString context) {
  // The lambda captures nothing and takes the task and its name as parameters, because parameters
  // are kept in the coroutine frame while captures would die with the temporary lambda at the
  // first suspension.
  platform::runDetached(
      [](QCoro::Task<void> t, QString what) -> QCoro::Task<void> {
        try {
          co_await t;
        } catch (const std::exception& e) {
          qCCritical(lcUi).noquote() << withError(what + QStringLiteral(" failed"), e);
          Dialogs::instance()->notify(QString::fromUtf8(e.what()));
        }
      }(std::move(task), context),
      context);
}

QUrl feedbackMailUrl(const QString& address) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(address);
  // The query is given already percent-encoded, hence %20 for the space in the subject.
  url.setQuery(QStringLiteral("subject=Sorvella%20Feedback"));
  return url;
}

namespace {
QCoro::Task<void> launch(QUrl url) {
  const bool opened = co_await platform::linksService().openUrl(url);
  // A plain false becomes an exception here, so that runTelling can show its text. That text is
  // UTF-8, matching the fromUtf8 there.
  if (!opened) throw std::runtime_error(("Could not launch " + url.toString()).toStdString());
}
}  // namespace

QCoro::Task<void> launchInfoMail() {
  co_await launch(feedbackMailUrl(QString::fromUtf8(SORVELLA_FEEDBACK_ADDRESS)));
}

QCoro::Task<void> showReleaseNotes() {
  co_await launch(QUrl(QString::fromUtf8(SORVELLA_RELEASE_NOTES_URL)));
}

QCoro::Task<void> openFilesInFinder(QStringList paths, platform::RevealOptions options) {
  // An empty selection ends here, before any file manager is asked.
  if (paths.isEmpty()) co_return;
  co_await platform::revealInFileManager(std::move(paths), std::move(options));
}

QCoro::Task<void> openFileInFinder(QString path) {
  QStringList paths;
  paths.append(path);
  co_await openFilesInFinder(paths);
}

Links* Links::create(QQmlEngine*, QJSEngine*) {
  static Links* links = new Links();
  QQmlEngine::setObjectOwnership(links, QQmlEngine::CppOwnership);
  return links;
}

void Links::launchInfoMail() {
  if (QStringLiteral(SORVELLA_FEEDBACK_ADDRESS).isEmpty())
    return Dialogs::instance()->notify(notInThisBuild(QStringLiteral("Sending feedback")));
  // The qualifier picks the free coroutine; the bare name would find this member function first.
  runTelling(sorvella::launchInfoMail(), QStringLiteral("Send feedback"));
}

void Links::showReleaseNotes() {
  if (QStringLiteral(SORVELLA_RELEASE_NOTES_URL).isEmpty())
    return Dialogs::instance()->notify(notInThisBuild(QStringLiteral("The release notes page")));
  runTelling(sorvella::showReleaseNotes(), QStringLiteral("Release notes"));
}

void Links::checkForUpdates() {
  platform::UpdateService& service = platform::updateService();
  if (service.feedUrl().isEmpty())
    return Dialogs::instance()->notify(notInThisBuild(QStringLiteral("Checking for updates")));
  runTelling(
      [](platform::UpdateService& updates) -> QCoro::Task<void> {
        QString failure;
        const QMetaObject::Connection failed =
            QObject::connect(&updates, &platform::UpdateService::checkFailed,
                             [&failure](const QString& message) { failure = message; });
        auto checking = updates.checkForUpdates();
        const std::optional<platform::AppcastItem> newer = co_await std::move(checking);
        QObject::disconnect(failed);
        // No newer item means either "up to date" or "check failed", and only the captured message
        // tells them apart. Its text is not shown, just whether there is one. A found version wins
        // over a message.
        if (newer)
          Dialogs::instance()->notify(
              QStringLiteral("Sorvella %1 is available.").arg(newer->version));
        else if (!failure.isEmpty())
          Dialogs::instance()->notify(QStringLiteral(
              "Sorvella could not check for updates. Check the network connection and try again."));
        else
          Dialogs::instance()->notify(QStringLiteral("This is the latest version of Sorvella."));
      }(service),
      QStringLiteral("Check for updates"));
}

void Links::revealInFinder(const QStringList& paths) {
  // Goes straight to runDetached, so unlike the other links a failure here raises no notice from
  // runTelling.
  platform::runDetached(openFilesInFinder(paths), QStringLiteral("Reveal in finder"));
}

}  // namespace sorvella
