/*
 * Binds one named provider of the root container to QML by holding a listener on its element.
 * Setters and componentComplete() all lead to attach(), which drops the old link before making a
 * new one, and the getters read through a weak pointer, falling back to defaults without an
 * element.
 */
#include "platform/reactive/provider_watch.h"

#include "platform/reactive/container.h"
#include "platform/reactive/registry.h"

namespace sorvella::platform {

ProviderWatch::ProviderWatch(QObject* parent) : QObject(parent) {}

ProviderWatch::~ProviderWatch() {
  detach();
}

void ProviderWatch::setProviderName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  emit providerChanged();
  attach();
}

void ProviderWatch::setArgument(const QVariant& argument) {
  if (argument == argument_) return;
  argument_ = argument;
  emit argumentChanged();
  attach();
}

void ProviderWatch::componentComplete() {
  complete_ = true;
  attach();
}

void ProviderWatch::attach() {
  // Until QML has set all initial properties, the setters only store their values.
  if (!complete_) return;
  detach();
  ProviderContainer* container = ProviderContainer::root();
  if (!container || name_.isEmpty()) {
    emit changed();
    return;
  }
  const ProviderRegistry& registry = ProviderRegistry::instance();
  if (!registry.contains(name_)) {
    registry.reportUnknownName(name_);
    emit changed();
    return;
  }
  // An argument that names no member (often one not bound yet) watches nothing until it changes.
  provider_ = registry.resolve(name_, argument_);
  if (!provider_) {
    emit changed();
    return;
  }
  ElementBase* e = container->elementFor(*provider_, provider_);
  // Listening before the build marks the element as used, so an invalidation during the build gets
  // flushed. If the build throws, the listener stays and a later rebuild can still report.
  listenerId_ = e->addErasedListener([this] { emit changed(); });
  element_ = e->weak_from_this();
  try {
    e->ensureBuilt();
  } catch (const std::exception& ex) {
    qWarning("Watch: building %s failed: %s", qPrintable(name_), ex.what());
  }
  emit changed();
}

void ProviderWatch::detach() {
  // Ids start at 1, so 0 means no listener.
  if (auto e = element_.lock(); e && listenerId_) e->removeErasedListener(listenerId_);
  listenerId_ = 0;
  element_.reset();
  provider_.reset();
}

QVariant ProviderWatch::value() const {
  auto e = element_.lock();
  return e ? e->valueAsVariant() : QVariant();
}

bool ProviderWatch::loading() const {
  auto e = element_.lock();
  // With nothing to watch, such as an unresolved argument, this reports loading.
  return e ? e->isLoadingValue() : true;
}

QString ProviderWatch::error() const {
  auto e = element_.lock();
  return e ? e->errorText() : QString();
}

void ProviderWatch::invalidate() {
  if (auto e = element_.lock()) e->invalidate();
}

}  // namespace sorvella::platform
