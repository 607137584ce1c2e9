/*
 * Sets up the process's one tagging channel in a fixed order: open the library, compare the
 * interface hashes, hand over the host's functions, publish the binding and the API object, then
 * run the library's own initialisation.
 */
#include "src/bridge/api/tag_bridge.h"

#include "src/bridge/api/tag_bridge_api_impl.h"
#include "src/bridge/api/tag_bridge_errors.h"
#include "src/bridge/api/tag_bridge_ports.h"

namespace sorvella {
namespace {
// The library is given this object's address, so it has static storage rather than living inside
// init.
TagBridgeHostApi hostApi{quillon::kHostApiVersion};
}

TagBridge& TagBridge::instance() {
  static TagBridge bridge;
  return bridge;
}

int32_t TagBridge::contentHash() {
  return quillon::kInterfaceContentHash;
}

QCoro::Task<void> TagBridge::init() {
  return init(openQuillonLibrary);
}

QCoro::Task<void> TagBridge::init(LibraryOpener open) {
  if (isInitialized()) throw TagBridgeStateError("TagBridge must not be initialised twice");  // 1
  TagBridgeLibrary library = open();                                                          // 2
  auto binding = std::make_shared<TagBridgeBinding>(std::move(library));                      // 3
  const int32_t libraryHash = binding->contentHash();                                         // 4
  if (libraryHash != contentHash()) {
    throw TagBridgeStateError(
        QStringLiteral("libquillon and the application are out of sync: the application's "
                       "interface content hash is %1, the library's is %2")
            .arg(contentHash())
            .arg(libraryHash));
  }
  // Kept in locals until step 8, so an exception in any earlier step leaves isInitialized() false.
  auto api = std::make_unique<TagBridgeApiImpl>(binding);  // 5
  TagBridgeWire wire{binding->openedAs()};
  binding->storePostFunction(&hostPostFunction);  // 6
  binding->initHostApi(&hostApi);                 // 7
  binding_ = std::move(binding);                  // 8
  api_ = std::move(api);
  wire_ = std::move(wire);
  // Comes after api_ is set, because executeInitializers goes through api(). isInitialized() is
  // thus already true while this waits.
  co_await executeInitializers();  // 9
}

QCoro::Task<void> TagBridge::executeInitializers() {
  co_await api().simpleInitApp();
}

TagBridgeApi& TagBridge::api() {
  if (!api_) throw TagBridgeStateError(kTagBridgeNotInitialised);
  return *api_;
}

}  // namespace sorvella
