// The entry point of the native tagging channel, one per process: opens libquillon, checks
// that it was built for this interface, gives it the means to answer and runs its own
// initialisation. Once initialised it holds the binding and the API object for good.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "src/bridge/api/tag_bridge_api.h"
#include "src/bridge/api/tag_bridge_binding.h"

namespace sorvella {

// Made from the opened library during initialisation and kept with it.
struct TagBridgeWire {
  QString openedAs;
};

class TagBridge {
 public:
  using LibraryOpener = std::function<TagBridgeLibrary()>;

  // The process's channel, created at first use.
  static TagBridge& instance();

  // Opens libquillon beside the App library; or, for tests, whatever `open` gives.
  QCoro::Task<void> init();
  QCoro::Task<void> init(LibraryOpener open);
  // Runs the library's initialisation function and waits for its reply.
  QCoro::Task<void> executeInitializers();

  bool isInitialized() const { return api_ != nullptr; }
  // The API object; throws TagBridgeStateError before initialisation.
  TagBridgeApi& api();

  // The interface content hash that this application was built with.
  static int32_t contentHash();

  TagBridge() = default;
  TagBridge(const TagBridge&) = delete;
  TagBridge& operator=(const TagBridge&) = delete;

 private:
  std::shared_ptr<TagBridgeBinding> binding_;
  std::unique_ptr<TagBridgeApi> api_;
  std::optional<TagBridgeWire> wire_;
};

}  // namespace sorvella
