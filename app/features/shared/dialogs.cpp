#include "features/shared/dialogs.h"

#include <QQmlEngine>
#include <stdexcept>

#include "platform/channels/crash_reports.h"
#include "platform/channels/services.h"
#include "platform/channels/updates.h"

namespace sorvella {

Dialogs* Dialogs::instance() {
  static Dialogs* dialogs = new Dialogs();
  return dialogs;
}

Dialogs* Dialogs::create(QQmlEngine*, QJSEngine*) {
  QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
  return instance();
}

void Dialogs::open(const QUrl& component, const QVariantMap& properties) { emit openRequested(component, properties); }

void Dialogs::openAbout() { open(QUrl(QStringLiteral("qrc:/Sorvella/features/shared/AppAboutDialog.qml"))); }

QUrl feedbackMailUrl(const QString& address) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(address);
  url.setQuery(QStringLiteral("subject=Sorvella%20Feedback"));
  return url;
}

namespace {
QCoro::Task<void> launch(QUrl url) {
  const bool opened = co_await platform::linksService().openUrl(url);
  if (!opened) throw std::runtime_error(("Could not launch " + url.toString()).toStdString());
}
}  // namespace

QCoro::Task<void> launchInfoMail() { co_await launch(feedbackMailUrl(QString::fromUtf8(SORVELLA_FEEDBACK_ADDRESS))); }

QCoro::Task<void> showReleaseNotes() { co_await launch(QUrl(QString::fromUtf8(SORVELLA_RELEASE_NOTES_URL))); }

QCoro::Task<void> openFilesInFinder(QStringList paths, platform::RevealOptions options) {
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

void Links::launchInfoMail() { platform::runDetached(sorvella::launchInfoMail(), QStringLiteral("Send feedback")); }

void Links::showReleaseNotes() {
  platform::runDetached(sorvella::showReleaseNotes(), QStringLiteral("Release notes"));
}

void Links::checkForUpdates() {
  platform::runDetached(
      []() -> QCoro::Task<void> { co_await platform::updateService().checkForUpdates(); }(),
      QStringLiteral("Check for updates"));
}

void Links::revealInFinder(const QStringList& paths) {
  platform::runDetached(openFilesInFinder(paths), QStringLiteral("Reveal in finder"));
}

}  // namespace sorvella
