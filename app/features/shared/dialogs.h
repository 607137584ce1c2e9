// `Dialogs`: opens the shared dialogs over the root view (on the top-level navigator), and
// `Links`: the feedback mail, the release notes, the update check and revealing files.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include "platform/process/file_reveal.h"

class QQmlEngine;
class QJSEngine;

namespace sorvella {

class Dialogs : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static Dialogs* instance();
  static Dialogs* create(QQmlEngine*, QJSEngine*);

  Q_INVOKABLE void open(const QUrl& component, const QVariantMap& properties = {});
  Q_INVOKABLE void openAbout();
  // Tells the user one sentence in a dialog of its own.
  Q_INVOKABLE void notify(const QString& text);

 signals:
  void openRequested(const QUrl& url, const QVariantMap& properties);

 private:
  Dialogs() = default;
};

// "<what> is not available in this build of Sorvella.": for links whose address the build left
// empty.
QString notInThisBuild(const QString& what);
// Runs `task`, telling the user in a notice what it failed with (the failure is logged too).
void runTelling(QCoro::Task<void> task, QString context);

// The feedback mail link: "mailto:" the feedback address, subject "Sorvella Feedback".
QUrl feedbackMailUrl(const QString& address);
// Both fail with "Could not launch <uri>" when nothing
// opens the link.
QCoro::Task<void> launchInfoMail();
QCoro::Task<void> showReleaseNotes();
// Shows the files selected in the file manager, all of them in one request (however many
// tracks are selected, one file-manager window), or their folders where no file manager answers.
QCoro::Task<void> openFilesInFinder(QStringList paths, platform::RevealOptions options = {});
QCoro::Task<void> openFileInFinder(QString path);

class Links : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static Links* create(QQmlEngine*, QJSEngine*);

  // Each tells the user when it cannot do what it is for: the build left its address empty, or
  // nothing on the desktop opens the link.
  Q_INVOKABLE void launchInfoMail();
  Q_INVOKABLE void showReleaseNotes();
  Q_INVOKABLE void checkForUpdates();
  Q_INVOKABLE void revealInFinder(const QStringList& paths);

 private:
  Links() = default;
};

}  // namespace sorvella
