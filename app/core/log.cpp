/*
 * Defines the logging categories with one shared default level, joins messages with error texts
 * and sets the line format. setUpLogOutput changes only how lines look, so lines written before it
 * runs keep the earlier pattern.
 */
#include "core/log.h"

namespace sorvella {

namespace {
// Release builds write errors only, unless QT_LOGGING_RULES asks for more.
#ifdef NDEBUG
constexpr QtMsgType kLeastLevel = QtInfoMsg;
#else
constexpr QtMsgType kLeastLevel = QtDebugMsg;
#endif
}  // namespace

// The third argument is the lowest level enabled by default; logging rules can still change it at
// run time.
Q_LOGGING_CATEGORY(lcStartup, "sorvella.startup", kLeastLevel)
Q_LOGGING_CATEGORY(lcDb, "sorvella.db", kLeastLevel)
Q_LOGGING_CATEGORY(lcScan, "sorvella.scan", kLeastLevel)
Q_LOGGING_CATEGORY(lcWatch, "sorvella.watch", kLeastLevel)
Q_LOGGING_CATEGORY(lcAudio, "sorvella.audio", kLeastLevel)
Q_LOGGING_CATEGORY(lcTagging, "sorvella.tagging", kLeastLevel)
Q_LOGGING_CATEGORY(lcCovers, "sorvella.covers", kLeastLevel)
Q_LOGGING_CATEGORY(lcLastfm, "sorvella.lastfm", kLeastLevel)
Q_LOGGING_CATEGORY(lcSettings, "sorvella.settings", kLeastLevel)
Q_LOGGING_CATEGORY(lcSync, "sorvella.sync", kLeastLevel)
Q_LOGGING_CATEGORY(lcUi, "sorvella.ui", kLeastLevel)

QString withError(const QString& message, std::exception_ptr error) {
  return error ? message + QStringLiteral(": ") + describeError(error) : message;
}

// The bytes of what() are read as UTF-8.
QString withError(const QString& message, const std::exception& error) {
  return message + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

void setUpLogOutput() {
  // Each if-part prints only for its own level, so a warning reads "[W] sorvella.db: text" after
  // its time.
  qSetMessagePattern(
      QStringLiteral("%{time yyyy-MM-ddThh:mm:ss.zzz} "
                     "%{if-debug}[D]%{endif}%{if-info}[I]%{endif}%{if-warning}[W]%{endif}"
                     "%{if-critical}[E]%{endif}%{if-fatal}[F]%{endif} %{category}: %{message}"));
}

}  // namespace sorvella
