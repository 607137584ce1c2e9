// Crash and error reports: global handlers for what nothing else caught (an exception that
// ends the program, a fatal signal, a failed task nobody awaited), each written as a text file
// under the reports folder in the support directory. Reports go to the upload endpoint only
// when one is configured; without one they stay on this machine.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace sorvella::platform {

struct CrashReportOptions {
  // Where reports are uploaded; empty keeps them local.
  QUrl endpoint;
  // The share of traced operations that are sampled (1.0: every one).
  double tracesSampleRate = 1.0;
  // The application and its version, written into each report.
  QString release;
};

class CrashReporter : public QObject {
  Q_OBJECT

 public:
  explicit CrashReporter(QString reportsDirectory, QObject* parent = nullptr);
  ~CrashReporter() override;

  // Installs the global handlers, then calls `appRunner` (its failure is recorded and rethrown).
  QCoro::Task<void> start(CrashReportOptions options, std::function<void()> appRunner);
  bool started() const { return started_; }
  const CrashReportOptions& options() const { return options_; }

  // Writes a report of `error` and returns its file path (empty when it could not be written);
  // uploads it when an endpoint is configured. The program goes on.
  QString record(std::exception_ptr error, const QString& context);
  QString reportsDirectory() const { return directory_; }

 signals:
  void recorded(const QString& path);
  void uploaded(const QString& path, bool ok);

 private:
  void upload(const QString& path, const QByteArray& body);
  QString directory_;
  CrashReportOptions options_;
  bool started_ = false;
  std::unique_ptr<QNetworkAccessManager> network_;
};

// The registered reporter (throws MissingChannelError before the runner registered one).
CrashReporter& crashReporter();
void registerCrashReporter(std::shared_ptr<CrashReporter> reporter);

// Records a failure that escaped its action with the registered reporter, or logs it when
// there is none yet. Never throws.
void reportUnhandledError(std::exception_ptr error, const QString& context);

// Runs a task nobody waits for; its failure goes to the global handlers.
void runDetached(QCoro::Task<void> task, QString context);

}  // namespace sorvella::platform
