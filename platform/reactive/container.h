// The provider container: owns the elements of every provider used in it, flushes rebuilds
// at the end of the event-loop turn and disposes unused auto-dispose elements there too.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/reactive/value_element.h"

namespace sorvella::platform {

// Replaces a provider (or every member of a family) inside one container; for tests.
struct Override {
  const ProviderBase* provider = nullptr;
  const FamilyBase* family = nullptr;
  std::function<std::shared_ptr<ElementBase>(ProviderContainer&, const ProviderBase& key)> create;
};

namespace detail {
template <typename P>
const P& deref(const P& p) {
  return p;
}
template <typename P>
const P& deref(const std::shared_ptr<const P>& p) {
  return *p;
}
template <typename P>
const P& deref(const std::shared_ptr<P>& p) {
  return *p;
}
template <typename P>
using ProviderOf = std::remove_cvref_t<decltype(deref(std::declval<const P&>()))>;
}  // namespace detail

class ProviderContainer : public QObject {
  Q_OBJECT

 public:
  explicit ProviderContainer(std::vector<Override> overrides = {}, QObject* parent = nullptr);
  ~ProviderContainer() override;

  // The container created at the root of the application (QML elements find it here).
  static ProviderContainer* root();
  static void setRoot(ProviderContainer* container);

  template <typename P>
  auto read(const P& provider) {
    auto* e = element(provider);
    auto result = e->value();
    scheduleDisposalCheck(e);
    return result;
  }

  // The notifier object of a notifier provider.
  template <typename P>
  auto& notifier(const P& provider) {
    auto& p = detail::deref(provider);
    auto* e = element(provider);
    e->ensureBuilt();
    scheduleDisposalCheck(e);
    return p.notifierOf(*e);
  }

  // Calls `fn(previous, next)` on every change; `fireImmediately` also calls it with the
  // current value (previous empty).
  template <typename P, typename F>
  Subscription listen(const P& provider, F fn, bool fireImmediately = false) {
    auto* e = element(provider);
    e->ensureBuilt();
    if (fireImmediately && e->currentValue()) {
      using V = typename detail::ProviderOf<P>::Value;
      fn(std::optional<V>(), *e->currentValue());
    }
    return e->listen(std::move(fn));
  }

  // Like listen, but only when `select(value)` changes by equality.
  template <typename P, typename S, typename F>
  Subscription listenSelect(const P& provider, S select, F fn, bool fireImmediately = false) {
    auto* e = element(provider);
    e->ensureBuilt();
    using R = std::remove_cvref_t<decltype(select(*e->currentValue()))>;
    auto last = std::make_shared<std::optional<R>>(select(*e->currentValue()));
    if (fireImmediately) fn(std::optional<R>(), **last);
    return e->listen([select, fn, last](const auto&, const auto& next) {
      R selected = select(next);
      if (*last && valuesEqual(**last, selected)) return;
      std::optional<R> previous = std::exchange(*last, selected);
      fn(previous, selected);
    });
  }

  // The data of an asynchronous provider: at once when settled, else when it settles.
  template <typename P>
  auto readFuture(const P& provider) {
    return element(provider)->future();
  }

  template <typename P>
  void invalidate(const P& provider) {
    auto& p = detail::deref(provider);
    if constexpr (std::is_base_of_v<FamilyBase, std::remove_cvref_t<decltype(p)>>) {
      invalidateFamily(p);
    } else {
      invalidateProvider(p);
    }
  }
  // Invalidates and reads again at once.
  template <typename P>
  auto refresh(const P& provider) {
    invalidate(provider);
    return read(provider);
  }

  bool exists(const ProviderBase& provider) const { return elements_.count(&provider) > 0; }
  template <typename P>
  bool exists(const std::shared_ptr<const P>& provider) const {
    return provider && exists(*provider);
  }
  size_t elementCount() const { return elements_.size(); }

  // The typed element of a provider, created (not built) when missing.
  template <typename P>
  auto* element(const P& provider) {
    const auto& p = detail::deref(provider);
    using E = typename detail::ProviderOf<P>::Element;
    ElementBase* base = elementFor(p, ownedKey(provider));
    return static_cast<E*>(base);
  }
  ElementBase* elementFor(const ProviderBase& key, std::shared_ptr<const ProviderBase> owned);

  // Internal: used by elements.
  void scheduleFlush(ElementBase* element);
  void scheduleDisposalCheck(ElementBase* element);
  void invalidateProvider(const ProviderBase& provider);
  void invalidateFamily(const FamilyBase& family);

 private:
  template <typename P>
  static std::shared_ptr<const ProviderBase> ownedKey(const P&) {
    return nullptr;
  }
  template <typename P>
  static std::shared_ptr<const ProviderBase> ownedKey(const std::shared_ptr<const P>& p) {
    return p;
  }
  template <typename P>
  static std::shared_ptr<const ProviderBase> ownedKey(const std::shared_ptr<P>& p) {
    return p;
  }
  void flush();
  void checkDisposals();

  std::unordered_map<const ProviderBase*, std::shared_ptr<ElementBase>> elements_;
  std::vector<Override> overrides_;
  std::vector<std::weak_ptr<ElementBase>> flushQueue_;
  std::vector<std::weak_ptr<ElementBase>> disposalQueue_;
  bool flushScheduled_ = false;
  bool disposalScheduled_ = false;
  bool destroying_ = false;
};

}  // namespace sorvella::platform
