// Typed elements: a value with listeners, and the asynchronous variant built on AsyncValue.
#pragma once

#include <QMetaType>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "platform/reactive/async_value.h"
#include "platform/reactive/element.h"

namespace sorvella::platform {

// A type without == counts as changed each time, so setValue notifies and a `select` reruns even
// for an identical value.
template <typename T>
bool valuesEqual(const T& a, const T& b) {
  if constexpr (requires { a == b; }) {
    return a == b;
  } else {
    return false;
  }
}

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
QVariant toVariant(const T& v) {
  if constexpr (std::is_same_v<T, QVariant>) {
    return v;
  } else if constexpr (IsOptional<T>::value) {
    return v ? toVariant(*v) : QVariant();
  } else if constexpr (QMetaTypeId2<T>::Defined) {
    // Tested before the enum case, so an enum with a Qt metatype keeps its type and others become
    // int.
    return QVariant::fromValue(v);
  } else if constexpr (std::is_enum_v<T>) {
    return QVariant::fromValue(int(v));
  } else {
    return QVariant();
  }
}

template <typename V>
class ValueElement : public ElementBase {
 public:
  using ElementBase::ElementBase;
  using Value = V;
  using Listener = std::function<void(const std::optional<V>& previous, const V& next)>;

  // The current value, building first when needed.
  const V& value() {
    ensureBuilt();
    if (!value_) throw std::logic_error(("Provider " + provider().name() + " has no value").toStdString());
    return *value_;
  }
  const std::optional<V>& currentValue() const { return value_; }

  // Sets the value; listeners and dependents hear of it only when it differs by equality.
  void setValue(V next) {
    if (disposed_) return;
    if (value_ && valuesEqual(*value_, next)) return;
    std::optional<V> previous = std::move(value_);
    value_ = std::move(next);
    notify(previous);
  }

  // The subscription holds the element weakly, so it may outlive it. `self` entries skip both
  // listenerAdded and listenerRemoved, so dropSelfListeners can erase them without calling either.
  Subscription listen(Listener fn, bool self = false) {
    auto entry = std::make_shared<Entry>(Entry{std::move(fn), self});
    listeners_.push_back(entry);
    if (!self) listenerAdded();
    std::weak_ptr<ElementBase> weak = weak_from_this();
    return Subscription([weak, entry, self] {
      auto e = std::static_pointer_cast<ValueElement>(weak.lock());
      if (!e) return;
      std::erase(e->listeners_, entry);
      if (!self) e->listenerRemoved();
    });
  }

  QVariant valueAsVariant() override { return value_ ? toVariant(*value_) : QVariant(); }

 protected:
  void dropSelfListeners() {
    std::erase_if(listeners_, [](const auto& e) { return e->self; });
  }

  void notify(const std::optional<V>& previous) {
    // Listeners may subscribe or unsubscribe while being called. The copy keeps the loop valid and
    // the running function alive; an entry removed earlier in the round is skipped, one added
    // during it is not called in this round.
    auto snapshot = listeners_;
    for (const auto& l : snapshot) {
      if (disposed_) return;
      if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
      l->fn(previous, *value_);
    }
    valueChanged();
  }

  struct Entry {
    Listener fn;
    bool self;
  };
  std::optional<V> value_;
  // Held by pointer because a std::function cannot be compared: the pointer tells which entry to
  // remove.
  std::vector<std::shared_ptr<Entry>> listeners_;
};

template <typename T>
class AsyncElement : public ValueElement<AsyncValue<T>> {
 public:
  using Base = ValueElement<AsyncValue<T>>;
  using Base::Base;

  QVariant valueAsVariant() override {
    return this->value_ && this->value_->hasValue() ? toVariant(*this->value_->value()) : QVariant();
  }
  bool isLoadingValue() override { return !this->value_ || this->value_->isLoading(); }
  QString errorText() override { return this->value_ ? this->value_->errorText() : QString(); }

  // Sets a loading state that keeps the previous data and error.
  void setLoading() {
    this->setValue(this->value_ ? this->value_->asLoading() : AsyncValue<T>::loading());
  }
  void setData(T v) { settle(AsyncValue<T>::data(std::move(v))); }
  void setError(std::exception_ptr e) {
    auto next = AsyncValue<T>::error(e);
    settle(this->value_ ? next.withPreviousOf(*this->value_) : next);
  }
  // The value must be in place before waiters wake, as future() reads it again. The list is taken
  // out first, because a woken future() that finds a new loading state queues itself again.
  void settle(AsyncValue<T> v) {
    this->setValue(std::move(v));
    auto waiters = std::move(settledWaiters_);
    settledWaiters_.clear();
    for (auto& w : waiters) w.complete();
  }

  // Runs `task` as the build's future: its result lands only if no newer build started.
  void startFuture(QCoro::Task<T> task, std::shared_ptr<Ref> ref) {
    // Must precede run(): a QCoro task starts at once, so one that never suspends settles inside
    // run(), and a later setLoading() would undo that.
    setLoading();
    run(std::static_pointer_cast<AsyncElement>(this->shared_from_this()), this->generation_,
        std::move(task), std::move(ref));
  }

  // Completes when the value next settles (data or error), or at once when it has settled.
  QCoro::Task<T> future() {
    auto self = std::static_pointer_cast<AsyncElement>(this->shared_from_this());
    self->retain();
    struct Release {
      std::shared_ptr<AsyncElement> e;
      // Balances retain() on return, on a throw and when the suspended coroutine is destroyed.
      ~Release() { e->release(); }
    } guard{self};
    self->ensureBuilt();
    // Waking does not prove the value settled: a new build may have set it to loading before this
    // coroutine resumes, so each round reads it anew.
    for (;;) {
      if (self->isDisposed()) throw std::runtime_error(("Provider " + self->provider().name() + " was disposed").toStdString());
      const auto& v = *self->value_;
      if (!v.isLoading()) {
        // Comes before the data, since an error may carry earlier data.
        if (v.hasError()) std::rethrow_exception(v.errorValue());
        co_return *v.value();
      }
      Completer<void> c;
      self->settledWaiters_.push_back(c);
      co_await c.future();
    }
  }

 private:
  // `ref` stays in the coroutine frame while the task runs, so the task can still refer to it;
  // after expire() its watch or read throws StaleRefError.
  static QCoro::Task<void> run(std::shared_ptr<AsyncElement> keep, int generation,
                               QCoro::Task<T> task, std::shared_ptr<Ref> ref) {
    std::weak_ptr<AsyncElement> weak = keep;
    // Only the weak pointer crosses the await, so this coroutine does not keep the element alive.
    keep.reset();
    std::optional<T> result;
    std::exception_ptr error;
    try {
      result.emplace(co_await task);
    } catch (...) {
      error = std::current_exception();
    }
    auto self = weak.lock();
    (void)ref;
    // A task started under generation 3 that ends under generation 4 is dropped, its error
    // included; waiters stay queued until a later settle().
    if (!self || self->isDisposed() || self->generation() != generation) co_return;
    if (error) {
      self->setError(error);
    } else {
      self->setData(std::move(*result));
    }
  }

  std::vector<Completer<void>> settledWaiters_;
};

}  // namespace sorvella::platform
