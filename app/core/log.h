// Sorvella's logging categories, one per area, so one part's debug output can be turned on
// alone: QT_LOGGING_RULES="sorvella.scan.debug=true".
//
// Errors are logged with qCCritical and reach standard error in every build; debug lines are
// off by default in release builds and on in debug builds.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>

#include "platform/core/describe_error.h"

namespace sorvella {

Q_DECLARE_LOGGING_CATEGORY(lcStartup)   // sorvella.startup: start-up steps, paths, services
Q_DECLARE_LOGGING_CATEGORY(lcDb)        // sorvella.db: the catalogue file, its schema, its load
Q_DECLARE_LOGGING_CATEGORY(lcScan)      // sorvella.scan: library scans
Q_DECLARE_LOGGING_CATEGORY(lcWatch)     // sorvella.watch: watching the library folders
Q_DECLARE_LOGGING_CATEGORY(lcAudio)     // sorvella.audio: playback, the play queue and its state
Q_DECLARE_LOGGING_CATEGORY(lcTagging)   // sorvella.tagging: reading and writing tags, pictures
Q_DECLARE_LOGGING_CATEGORY(lcCovers)    // sorvella.covers: cover lookup and the cover cache
Q_DECLARE_LOGGING_CATEGORY(lcLastfm)    // sorvella.lastfm: the Last.fm client and session key
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // sorvella.settings: the settings row and stored views
Q_DECLARE_LOGGING_CATEGORY(lcSync)      // sorvella.sync: library sync with the companion
Q_DECLARE_LOGGING_CATEGORY(lcUi)        // sorvella.ui: screens, windows, desktop media controls

using platform::describeError;

// `message`, then the error's own text after a colon (just `message` for no error).
QString withError(const QString& message, std::exception_ptr error);
QString withError(const QString& message, const std::exception& error);

// The output format of every line the process writes: time, level, category, message.
// QT_MESSAGE_PATTERN, when set, still wins.
void setUpLogOutput();

}  // namespace sorvella
