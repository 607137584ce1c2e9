/*
 * Shows file, folder and save dialogs by running zenity as a child process and turning its output
 * into paths. Each chooser builds an argument list and awaits runZenity, which sorts the outcome
 * into a printed path, no choice, or a ChooserError. Choosing several files goes one step further
 * and splits that single output at a separator it had passed to zenity.
 */
#include "platform/process/chooser.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>
#include <utility>

#include <qcoro/qcoroprocess.h>

namespace sorvella::platform {

namespace {

Q_LOGGING_CATEGORY(lcChooser, "sorvella.platform.chooser")

// Paths from the dialog are absolute and canonical, so no path holds "//" inside it: between
// two of them it can only be this separator. (A line feed could be part of a file name.)
const QString kSeparator = QStringLiteral("//");

// A case-insensitive glob for one extension: "jpg" -> "*.[jJ][pP][gG]".
QString patternFor(const QString& extension) {
  // Spaces, bars and glob characters are not in the set, because they would change the meaning of
  // the filter built from the extension.
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_+-]+$"));
  if (!allowed.match(extension).hasMatch()) {
    throw std::invalid_argument("file chooser extension not allowed: \"" + extension.toStdString() +
                                "\"");
  }
  QString pattern = QStringLiteral("*.");
  for (const QChar c : extension) {
    // Digits and signs have no case and are added as they are: "mp3" gives "*.[mM][pP]3".
    if (c.isLetter()) {
      pattern += u'[' + c.toLower() + c.toUpper() + u']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

QStringList fileArguments(const QStringList& extensions, const QString& title) {
  QStringList arguments{QStringLiteral("--file-selection"), QStringLiteral("--title=") + title};
  if (!extensions.isEmpty()) {
    QStringList patterns;
    for (const QString& extension : extensions) patterns << patternFor(extension);
    // The text before the bar is the name shown to the user, and the patterns follow it. For jpg
    // and png this is "jpg, png | *.[jJ][pP][gG] *.[pP][nN][gG]".
    arguments << QStringLiteral("--file-filter=%1 | %2")
                     .arg(extensions.join(QStringLiteral(", ")), patterns.join(u' '));
  }
  return arguments;
}

// Runs zenity with `arguments` and gives what it printed without the final line feed, or
// nothing when the user cancelled or chose nothing.
QCoro::Task<std::optional<QString>> runZenity(QStringList arguments) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("zenity"));
  if (program.isEmpty()) {
    throw ChooserError("cannot open the chooser: zenity is not installed (not found on PATH)");
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // zenity gets an immediate end of input instead of an open pipe.
  process.setStandardInputFile(QProcess::nullDevice());
  if (!co_await qCoro(process).start(QIODevice::ReadOnly)) {
    throw ChooserError("cannot run " + program.toStdString() + ": " +
                       process.errorString().toStdString());
  }
  // The user takes as long as they like.
  co_await qCoro(process).waitForFinished(std::chrono::milliseconds{-1});
  // Text on the error stream does not by itself mean failure, so it is logged for debugging and
  // joins the exception only for an exit code other than 0 and 1.
  const QByteArray errors = process.readAllStandardError().trimmed();
  if (!errors.isEmpty()) qCDebug(lcChooser) << "zenity:" << errors;

  // Checked before the exit code, which is meaningful only after a normal exit.
  if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit) {
    throw ChooserError("the chooser (zenity) ended abnormally: " +
                       process.errorString().toStdString());
  }
  const int code = process.exitCode();
  if (code == 1) co_return std::nullopt;  // cancelled or closed
  if (code != 0) {
    throw ChooserError("the chooser (zenity) failed with exit code " + std::to_string(code) +
                       (errors.isEmpty() ? std::string() : ": " + errors.toStdString()));
  }
  QByteArray output = process.readAllStandardOutput();
  // Removes one line feed at most, so a file name that itself ends in a line feed or a space stays
  // intact.
  if (output.endsWith('\n')) output.chop(1);
  if (output.isEmpty()) co_return std::nullopt;
  // The output holds a file name in the system's encoding; decodeName reverses the encoding that
  // QFile applies when it opens a path.
  co_return QFile::decodeName(output);
}

}  // namespace

// The title is taken by value so that the coroutine owns it; a reference could dangle while the
// dialog is open.
QCoro::Task<std::optional<QString>> chooseFolder(QString title) {
  QStringList arguments{QStringLiteral("--file-selection"), QStringLiteral("--directory"),
                        QStringLiteral("--title=") + title};
  co_return co_await runZenity(std::move(arguments));
}

QCoro::Task<std::optional<QString>> chooseFile(QStringList extensions, QString title) {
  // An extension that is not allowed throws here, before any process is started.
  co_return co_await runZenity(fileArguments(extensions, title));
}

QCoro::Task<std::optional<QStringList>> chooseFiles(QStringList extensions, QString title) {
  QStringList arguments = fileArguments(extensions, title);
  arguments << QStringLiteral("--multiple") << QStringLiteral("--separator=") + kSeparator;
  const std::optional<QString> output = co_await runZenity(std::move(arguments));
  if (!output) co_return std::nullopt;
  // Each later path brings its own leading slash: "/a/x.jpg///a/y.jpg" is split at the first two
  // slashes, giving "/a/x.jpg" and "/a/y.jpg".
  QStringList paths = output->split(kSeparator, Qt::SkipEmptyParts);
  // Keeps the promise that a returned list holds at least one path.
  if (paths.isEmpty()) co_return std::nullopt;
  co_return paths;
}

// With --save the chosen path need not exist yet. Nothing is created or written here; that is left
// to the caller.
QCoro::Task<std::optional<QString>> chooseSaveFile(QString prompt, QString proposedName) {
  QStringList arguments{QStringLiteral("--file-selection"), QStringLiteral("--save"),
                        QStringLiteral("--confirm-overwrite"), QStringLiteral("--title=") + prompt,
                        QStringLiteral("--filename=") + proposedName};
  co_return co_await runZenity(std::move(arguments));
}

}  // namespace sorvella::platform
