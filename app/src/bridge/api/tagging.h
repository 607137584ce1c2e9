// Reading and writing the tags of audio files through libquillon. Each operation returns at
// once and completes on the UI thread; before TagBridge.init each fails at once with a
// TagBridgeStateError and nothing reaches the library.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "src/bridge/api/tag_bridge_api.h"
#include "src/bridge/api/tagging_records.h"

namespace sorvella {

// The tag and audio properties of one file; none when the library cannot read it.
QCoro::Task<std::optional<TagReadResponse>> readTag(QString path);

// readTag of every path at once, completing once all have answered; a failing read fails
// only its own outcome.
QCoro::Task<std::vector<TagReadOutcome>> readTags(QStringList paths);

// Writes the one member named by `field` into every listed file, each file whole or not at
// all; the outcome lists the files left as they were, with the reason. A number outside the
// field's wire type fails with TagBridgeArgumentError before anything is sent.
QCoro::Task<WriteOutcome> writeTags(QStringList paths, Field field);

}  // namespace sorvella
