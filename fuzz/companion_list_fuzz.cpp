// The companion sync app's file list, and the local paths its entries name.
#include "features/library_sync/companion_client.h"
#include "features/library_sync/library_sync.h"
#include "fuzz/fuzz_target.h"

SORVELLA_FUZZ_TARGET(sorvella::fuzz::refusalsAllowed([&] {
  using namespace sorvella;
  const QList<LibrarySyncFile> files =
      library_sync::readRemoteList(CompanionClient::parseFileList(fuzz::bytesOf(data, size)));
  for (const LibrarySyncFile& f : files) {
    library_sync::localPathFor(QStringLiteral("/sync/target"), f.path);
    CompanionClient::downloadPath(f.path);
  }
}))
