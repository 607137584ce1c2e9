// The binding of libquillon's six entry points. Each is looked up by name the first time it
// is needed; tests bind a table of fake entry points instead of the real library.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "native/quillon/quillon_interface.h"

namespace sorvella {

// An opened library: how to find an entry point in it, and how it was opened (for errors).
struct TagBridgeLibrary {
  std::function<void*(const char* name)> lookup;
  QString openedAs;
};

// Opens libquillon.so from the folder that holds the App library; throws TagBridgeLoadError
// with the loader's message. The library stays loaded for the life of the process.
TagBridgeLibrary openQuillonLibrary();

class TagBridgeBinding {
 public:
  explicit TagBridgeBinding(TagBridgeLibrary library) : library_(std::move(library)) {}

  // Each throws TagBridgeArgumentError naming a missing entry point.
  int32_t contentHash();
  void storePostFunction(TagBridgePostFunction post);
  intptr_t initHostApi(void* data);
  TagBridgeBufferNewFn bufferNew();
  TagBridgeBufferResizeFn bufferResize();
  TagBridgeDispatchFn dispatch();

  const QString& openedAs() const { return library_.openedAs; }

 private:
  template <typename Fn>
  Fn resolve(Fn& cached, const char* name, bool tellHowOpened);

  TagBridgeLibrary library_;
  TagBridgeContentHashFn contentHash_ = nullptr;
  TagBridgeStorePostFunctionFn storePostFunction_ = nullptr;
  TagBridgeInitHostApiFn initHostApi_ = nullptr;
  TagBridgeBufferNewFn bufferNew_ = nullptr;
  TagBridgeBufferResizeFn bufferResize_ = nullptr;
  TagBridgeDispatchFn dispatch_ = nullptr;
};

}  // namespace sorvella
