// The Ref handed to a provider's build: watch, select, read, listen, and lifecycle hooks.
// A Ref belongs to one build; after the build is superseded or disposed it throws on use.
#pragma once

#include <memory>
#include <vector>

#include "platform/reactive/container.h"

namespace sorvella::platform {

class Ref {
 public:
  Ref(ElementBase& self, int generation) : self_(&self), generation_(generation) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  ProviderContainer& container() const {
    check();
    return self_->container();
  }
  // Still the current build of a live provider.
  bool mounted() const { return self_ != nullptr; }

  // The provider's value; this build reruns when it changes.
  template <typename P>
  auto watch(const P& provider) {
    check();
    auto* up = self_->container().element(provider);
    up->ensureBuilt();
    self_->addDependency(up, nullptr);
    return up->value();
  }

  // `select(value)`; this build reruns only when the selected result changes by equality.
  template <typename P, typename S>
  auto select(const P& provider, S select) {
    check();
    auto* up = self_->container().element(provider);
    up->ensureBuilt();
    using R = std::remove_cvref_t<decltype(select(up->value()))>;
    auto last = std::make_shared<R>(select(up->value()));
    self_->addDependency(up, [up, select, last] {
      R next = select(*up->currentValue());
      if (valuesEqual(*last, next)) return false;
      *last = std::move(next);
      return true;
    });
    return *last;
  }

  template <typename P>
  auto read(const P& provider) {
    check();
    return self_->container().read(provider);
  }

  template <typename P>
  auto& notifier(const P& provider) {
    check();
    return self_->container().notifier(provider);
  }

  // Awaits the data of an asynchronous provider and reruns this build when it changes.
  template <typename P>
  auto watchFuture(const P& provider) {
    check();
    auto* up = self_->container().element(provider);
    up->ensureBuilt();
    self_->addDependency(up, nullptr);
    return up->future();
  }

  // Awaits `select(data)` of an asynchronous provider; reruns only when that result changes.
  template <typename P, typename S>
  auto selectFuture(const P& provider, S select) {
    check();
    auto* up = self_->container().element(provider);
    up->ensureBuilt();
    using T = typename detail::ProviderOf<P>::DataType;
    using R = std::remove_cvref_t<decltype(select(std::declval<const T&>()))>;
    auto last = std::make_shared<std::optional<R>>();
    const auto& current = *up->currentValue();
    if (current.hasValue()) *last = select(*current.value());
    self_->addDependency(up, [up, select, last] {
      const auto& v = *up->currentValue();
      if (!v.hasValue() || v.isLoading()) return false;
      R next = select(*v.value());
      const bool same = *last && valuesEqual(**last, next);
      // The newer of two equal results is kept all the same, so that the next one is compared
      // with it: a result that tells what changed since another (a catalogue map does) then
      // looks at one change, not at every change since the last rebuild.
      *last = std::move(next);
      return !same;
    });
    return [](QCoro::Task<T> data, S sel) -> QCoro::Task<R> {
      co_return sel(co_await data);
    }(up->future(), select);
  }

  template <typename P>
  auto readFuture(const P& provider) {
    check();
    return self_->container().readFuture(provider);
  }

  // Listens to a provider for as long as this build lasts.
  template <typename P, typename F>
  void listen(const P& provider, F fn, bool fireImmediately = false) {
    check();
    subscriptions_.push_back(self_->container().listen(provider, std::move(fn), fireImmediately));
  }

  void onDispose(std::function<void()> fn) {
    check();
    self_->addOnDispose(std::move(fn));
  }
  void invalidateSelf() {
    check();
    self_->invalidate();
  }
  template <typename P>
  void invalidate(const P& provider) {
    check();
    self_->container().invalidate(provider);
  }

  // Called by the element when this build ends.
  void expire() {
    self_ = nullptr;
    subscriptions_.clear();
  }
  ElementBase* element() const { return self_; }

 private:
  void check() const {
    if (!self_) throw StaleRefError(QStringLiteral("a provider"));
  }
  ElementBase* self_;
  int generation_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace sorvella::platform
