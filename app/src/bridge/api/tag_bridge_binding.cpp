/*
 * Opens libquillon.so beside the module that contains this code and turns its symbols into typed
 * function pointers. The handle lives on inside the lookup closure that openQuillonLibrary
 * returns. Each entry point goes through resolve, which calls that closure and keeps the pointer
 * in the binding's own member, so a later call skips the lookup.
 */
#include "src/bridge/api/tag_bridge_binding.h"

#include <dlfcn.h>

#include <QFileInfo>

#include "src/bridge/api/tag_bridge_errors.h"

namespace sorvella {

TagBridgeLibrary openQuillonLibrary() {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&openQuillonLibrary), &self) || !self.dli_fname)
    throw TagBridgeLoadError("cannot tell where the App library lies");
  const QString path = QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath() +
                       QStringLiteral("/libquillon.so");
  // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of a
  // later call.
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message once read, so it is called a single time and kept.
    const char* error = dlerror();
    throw TagBridgeLoadError(error ? QString::fromLocal8Bit(error) : "cannot open " + path);
  }
  return TagBridgeLibrary{[handle](const char* name) { return dlsym(handle, name); },
                          "dlopen(\"" + path + "\")"};
}

template <typename Fn>
Fn TagBridgeBinding::resolve(Fn& cached, const char* name, bool tellHowOpened) {
  if (cached) return cached;
  void* symbol = library_.lookup ? library_.lookup(name) : nullptr;
  // A failed lookup leaves `cached` null, so the next call looks the name up again.
  if (!symbol) {
    QString message = QStringLiteral("libquillon has no entry point %1").arg(QLatin1String(name));
    if (tellHowOpened) message += " (library opened by " + library_.openedAs + ")";
    throw TagBridgeArgumentError(message);
  }
  cached = reinterpret_cast<Fn>(symbol);
  return cached;
}

int32_t TagBridgeBinding::contentHash() {
  return resolve(contentHash_, quillon::kContentHashSymbol, true)();
}

void TagBridgeBinding::storePostFunction(TagBridgePostFunction post) {
  resolve(storePostFunction_, quillon::kStorePostFunctionSymbol, true)(post);
}

intptr_t TagBridgeBinding::initHostApi(void* data) {
  return resolve(initHostApi_, quillon::kInitHostApiSymbol, false)(data);
}

TagBridgeBufferNewFn TagBridgeBinding::bufferNew() {
  return resolve(bufferNew_, quillon::kBufferNewSymbol, false);
}

TagBridgeBufferResizeFn TagBridgeBinding::bufferResize() {
  return resolve(bufferResize_, quillon::kBufferResizeSymbol, false);
}

TagBridgeDispatchFn TagBridgeBinding::dispatch() {
  return resolve(dispatch_, quillon::kDispatchSymbol, false);
}

}  // namespace sorvella
