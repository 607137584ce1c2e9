/*
 * Free functions that forward tag reads and writes to the bridge's API, or return an already
 * failed task when the bridge is not initialised. The file also holds the base class's batch read,
 * built from single reads for an API that does not override it.
 */
#include "src/bridge/api/tagging.h"

#include "src/bridge/api/tag_bridge.h"
#include "src/bridge/api/tag_bridge_not_initialised.h"

namespace sorvella {

// Each hands over the API's own task, so a call costs no extra coroutine.

QCoro::Task<std::optional<TagReadResponse>> readTag(QString path) {
  auto& bridge = TagBridge::instance();
  if (!bridge.isInitialized()) return notInitialised<std::optional<TagReadResponse>>();
  return bridge.api().taggingReadTag(std::move(path));
}

QCoro::Task<std::vector<TagReadOutcome>> readTags(QStringList paths) {
  auto& bridge = TagBridge::instance();
  if (!bridge.isInitialized()) return notInitialised<std::vector<TagReadOutcome>>();
  return bridge.api().taggingReadTags(std::move(paths));
}

QCoro::Task<std::vector<TagReadOutcome>> TagBridgeApi::taggingReadTags(QStringList paths) {
  // All started before the first is awaited.
  std::vector<QCoro::Task<std::optional<TagReadResponse>>> reads;
  reads.reserve(size_t(paths.size()));
  // QCoro tasks run eagerly to their first suspension, so each push_back has already begun its
  // read.
  for (const QString& path : paths) reads.push_back(taggingReadTag(path));
  std::vector<TagReadOutcome> out(reads.size());
  for (size_t i = 0; i < reads.size(); ++i) {
    try {
      // Awaited in path order, so out[i] belongs to paths[i] whichever read finishes first.
      out[i].read = co_await std::move(reads[i]);
    } catch (...) {
      // Kept per path, so one failed read does not end the loop.
      out[i].failure = std::current_exception();
    }
  }
  co_return out;
}

QCoro::Task<WriteOutcome> writeTags(QStringList paths, Field field) {
  auto& bridge = TagBridge::instance();
  if (!bridge.isInitialized()) return notInitialised<WriteOutcome>();
  return bridge.api().taggingWriteTags(std::move(paths), std::move(field));
}

}  // namespace sorvella
