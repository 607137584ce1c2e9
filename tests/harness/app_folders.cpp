/*
 * Replaces the platform services that say where folders are, so a test works below one root of its
 * own.
 */
#include "tests/harness/app_folders.h"

#include "core/paths.h"
#include "platform/channels/directories.h"
#include "platform/channels/services.h"

namespace sorvella::test {

void useFoldersUnder(const QString& root) {
  Paths::resetForTesting();
  const QString support = root + QStringLiteral("/support");
  const QString docs = root + QStringLiteral("/docs");
  platform::setDirectoriesService({[support]() -> QCoro::Task<QString> { co_return support; },
                                   [docs]() -> QCoro::Task<QString> { co_return docs; }});
}

// The callable keeps its own copy of the path, so `root` need not outlive this call.
void useCoverCacheUnder(const QString& root) {
  platform::registerCoverCacheIndexService(platform::desktopCoverCacheIndexService(
      [support = root + QStringLiteral("/support")] { return support; }));
}

}  // namespace sorvella::test
