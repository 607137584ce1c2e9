/*
 * Maps provider names to the functions that produce them, and passes an unknown name to the
 * installed handler, or else to the critical log.
 */
#include "platform/reactive/registry.h"

namespace sorvella::platform {

ProviderRegistry& ProviderRegistry::instance() {
  static ProviderRegistry registry;
  return registry;
}

std::shared_ptr<const ProviderBase> ProviderRegistry::resolve(const QString& name,
                                                              const QVariant& argument) const {
  auto it = resolvers_.find(name);
  if (it == resolvers_.end()) return nullptr;
  // Also null when a family cannot convert the argument.
  return (*it)(argument);
}

void ProviderRegistry::reportUnknownName(const QString& name) const {
  if (unknownName_) {
    unknownName_(name);
  } else {
    qCritical("Watch: no provider named %s is registered", qPrintable(name));
  }
}

}  // namespace sorvella::platform
