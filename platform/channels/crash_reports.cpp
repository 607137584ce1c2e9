/*
 * Turns failures that nothing else handled into text reports, through one process-wide reporter.
 * start() installs the signal and terminate handlers, then runs the application; uncaught
 * exceptions, runner failures and failed detached tasks meet in record(), which logs, writes a
 * file and, with an endpoint set, posts it. A fatal signal takes a separate path through a
 * prepared buffer and raw system calls, and is not uploaded. registerCrashReporter() has to run
 * before crashReporter(), while reportUnhandledError() falls back to the log.
 */
#include "platform/channels/crash_reports.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/channels/channels.h"
#include "platform/reactive/async_value.h"

namespace sorvella::platform {

namespace {

std::shared_ptr<CrashReporter>& current() {
  static std::shared_ptr<CrashReporter> reporter;
  return reporter;
}

// Prepared before any signal arrives: a handler may only use async-signal-safe calls.
char g_signalReportPath[4096] = {0};

// Loops because write() may take fewer bytes than asked, and gives up on an error or a zero
// result.
void writeAll(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

extern "C" void onFatalSignal(int sig) {
  if (g_signalReportPath[0]) {
    const int fd = ::open(g_signalReportPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      writeAll(fd, "Fatal signal ");
      char digits[16];
      int n = 0;
      // The digits come out lowest first and are written in reverse: 15 is stored as '5', '1' and
      // written as "15". The printf family is not async-signal-safe.
      for (int v = sig; v > 0 && n < 15; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
      for (int i = n - 1; i >= 0; --i) ::write(fd, &digits[i], 1);
      writeAll(fd, "\n");
      ::close(fd);
    }
  }
  // With the default action back, the raised signal ends the process in the usual way; with this
  // handler still set it would be entered again.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

std::terminate_handler g_previousTerminate = nullptr;

// The exception pointer is null when terminate was called without an exception; record() then
// writes "(none)". The final abort() raises SIGABRT, which onFatalSignal is not installed for.
void onTerminate() {
  if (auto& r = current()) r->record(std::current_exception(), QStringLiteral("uncaught exception"));
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

}  // namespace

CrashReporter& crashReporter() {
  ChannelRegistry::instance().require(QString::fromLatin1(channel::crashReports));
  if (!current()) throw MissingChannelError(QString::fromLatin1(channel::crashReports));
  return *current();
}

void registerCrashReporter(std::shared_ptr<CrashReporter> reporter) {
  // The reporter is stored before the channel is announced, so a caller that passes the registry
  // check finds it.
  current() = std::move(reporter);
  ChannelRegistry::instance().add(QString::fromLatin1(channel::crashReports));
}

CrashReporter::CrashReporter(QString reportsDirectory, QObject* parent)
    : QObject(parent), directory_(std::move(reportsDirectory)) {}

CrashReporter::~CrashReporter() = default;

QCoro::Task<void> CrashReporter::start(CrashReportOptions options, std::function<void()> appRunner) {
  options_ = std::move(options);
  // A second start() takes the new options and runs its runner but installs nothing:
  // set_terminate() would return onTerminate itself, which would then call itself without end.
  if (!started_) {
    QDir().mkpath(directory_);
    const QByteArray path = QDir(directory_).filePath(QStringLiteral("fatal-signal.txt")).toLocal8Bit();
    // Filled before the handlers go in. Copying at most 4095 bytes keeps the zero at the end of
    // the buffer.
    std::strncpy(g_signalReportPath, path.constData(), sizeof(g_signalReportPath) - 1);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, onFatalSignal);
    g_previousTerminate = std::set_terminate(onTerminate);
    started_ = true;
  }
  try {
    if (appRunner) appRunner();
  } catch (...) {
    record(std::current_exception(), QStringLiteral("app runner"));
    throw;
  }
  co_return;
}

QString CrashReporter::record(std::exception_ptr error, const QString& context) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QString text;
  text += QStringLiteral("time: %1\n").arg(now.toString(Qt::ISODateWithMs));
  text += QStringLiteral("release: %1\n").arg(options_.release);
  text += QStringLiteral("context: %1\n").arg(context);
  text += QStringLiteral("error: %1\n").arg(error ? describeError(error) : QStringLiteral("(none)"));
  qCritical().noquote() << "Unhandled error (" + context + "):" << (error ? describeError(error) : QString());

  // The error is already logged here, so an unusable folder costs the file, the signal and the
  // upload, but not the log entry.
  if (!QDir().mkpath(directory_)) return {};
  // The UTC time sorts reports by age; eight characters of a random UUID keep two from the same
  // millisecond apart.
  const QString name = now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + "-" +
                       QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + ".txt";
  const QString path = QDir(directory_).filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return {};
  const QByteArray body = text.toUtf8();
  file.write(body);
  file.close();
  emit recorded(path);
  if (!options_.endpoint.isEmpty()) upload(path, body);
  return path;
}

void CrashReporter::upload(const QString& path, const QByteArray& body) {
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(options_.endpoint);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=utf-8"));
  QNetworkReply* reply = network_->post(request, body);
  connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    emit uploaded(path, ok);
  });
}

void reportUnhandledError(std::exception_ptr error, const QString& context) {
  try {
    if (auto& r = current()) {
      r->record(error, context);
      return;
    }
  } catch (...) {
  }
  qCritical().noquote() << "Unhandled error (" + context + "):" << describeError(error);
}

// The lambda captures nothing and takes the task and context as parameters: those move into the
// coroutine frame, while captures would die with the lambda at the end of the statement.
void runDetached(QCoro::Task<void> task, QString context) {
  // A QCoro task that nobody holds runs to its end and then frees itself.
  auto detached = [](QCoro::Task<void> t, QString what) -> QCoro::Task<void> {
    try {
      co_await t;
    } catch (...) {
      reportUnhandledError(std::current_exception(), what);
    }
  }(std::move(task), std::move(context));
  (void)detached;
}

}  // namespace sorvella::platform
