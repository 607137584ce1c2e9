// Providers that QML may watch, by name. Families turn a QML argument into their member.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/reactive/providers.h"

namespace sorvella::platform {

class ProviderRegistry {
 public:
  // Resolves a name (and for families an argument) to a provider; null when unknown.
  using Resolver = std::function<std::shared_ptr<const ProviderBase>(const QVariant& argument)>;

  static ProviderRegistry& instance();

  void add(const QString& name, Resolver resolver) { resolvers_.insert(name, std::move(resolver)); }
  std::shared_ptr<const ProviderBase> resolve(const QString& name, const QVariant& argument) const;
  bool contains(const QString& name) const { return resolvers_.contains(name); }

  // Called when a watcher names a provider nobody registered: a fault of the program, never
  // of its data. Logs at critical level by default; test mains make it fail the test.
  using UnknownNameHandler = std::function<void(const QString& name)>;
  void setUnknownNameHandler(UnknownNameHandler handler) { unknownName_ = std::move(handler); }
  void reportUnknownName(const QString& name) const;

 private:
  QHash<QString, Resolver> resolvers_;
  UnknownNameHandler unknownName_;
};

// Registers a single provider under its own name.
inline void registerForQml(const ProviderBase& provider) {
  const ProviderBase* p = &provider;
  ProviderRegistry::instance().add(provider.name(), [p](const QVariant&) {
    return std::shared_ptr<const ProviderBase>(std::shared_ptr<const ProviderBase>{}, p);
  });
}

// Registers a family; the QML argument must convert to the family's argument type.
template <typename Kind, typename Arg>
void registerForQml(const Family<Kind, Arg>& family) {
  const auto* f = &family;
  ProviderRegistry::instance().add(
      family.name(), [f](const QVariant& argument) -> std::shared_ptr<const ProviderBase> {
        if (!argument.canConvert<Arg>()) return nullptr;
        return (*f)(argument.value<Arg>());
      });
}

}  // namespace sorvella::platform
