/*
 * Keeps a graph of elements up to date lazily: a changed value only marks its dependents dirty,
 * and the container rebuilds those still in use later. Invalidations gather in a flush queue and
 * possible disposals in a second one; each is drained by one queued call, so several changes in a
 * turn share one pass and both need a running event loop. The container owns the elements, while
 * the queues hold weak pointers because an element may be gone before its turn.
 */
#include "platform/reactive/container.h"

#include <QMetaObject>
#include <QString>

#include "platform/reactive/providers.h"

namespace sorvella::platform {

// ---------------------------------------------------------------- ElementBase

ElementBase::ElementBase(ProviderContainer& container, const ProviderBase& key)
    : container_(container), key_(&key) {}

ElementBase::~ElementBase() = default;

void ElementBase::ensureBuilt() {
  if (!dirty_ || building_ || disposed_) return;
  // Cleared before the build so that an invalidate() arriving during it marks the element dirty
  // again instead of being lost.
  dirty_ = false;
  building_ = true;
  if (currentRef_) currentRef_->expire();
  auto callbacks = std::move(onDispose_);
  onDispose_.clear();
  for (auto& fn : callbacks) fn();
  // Old links go first so that the build records only what it uses this time. Upstreams are merely
  // queued for a disposal check, which lets the build link to them again before it runs.
  clearDependencies();
  ++generation_;
  currentRef_ = std::make_shared<Ref>(*this, generation_);
  try {
    runBuild(currentRef_);
  } catch (...) {
    building_ = false;
    // Dirty again, so the next use retries the build.
    dirty_ = true;
    throw;
  }
  building_ = false;
}

void ElementBase::invalidate() {
  if (disposed_) return;
  dirty_ = true;
  container_.scheduleFlush(this);
}

void ElementBase::release() {
  --keepAliveLinks_;
  container_.scheduleDisposalCheck(this);
}

void ElementBase::listenerRemoved() {
  --listenerCount_;
  for (auto& [id, fn] : erasedListeners_) (void)id;
  container_.scheduleDisposalCheck(this);
}

int ElementBase::addErasedListener(std::function<void()> fn) {
  const int id = nextListenerId_++;
  erasedListeners_.emplace_back(id, std::move(fn));
  listenerAdded();
  return id;
}

// Call once per id: the listener count drops even when no entry matches.
void ElementBase::removeErasedListener(int id) {
  std::erase_if(erasedListeners_, [id](const auto& p) { return p.first == id; });
  listenerRemoved();
}

void ElementBase::valueChanged() {
  // Iterates over a copy because a listener may add or remove listeners; one removed during this
  // round is still called.
  auto erased = erasedListeners_;
  for (auto& [id, fn] : erased) {
    (void)id;
    fn();
  }
  std::vector<ElementBase*> downstream;
  downstream.reserve(dependents_.size());
  for (auto& [d, count] : dependents_) downstream.push_back(d);
  for (ElementBase* d : downstream) {
    if (d->dependencyChanged(this)) d->invalidate();
  }
}

void ElementBase::addDependency(ElementBase* upstream, std::function<bool()> selectionChanged) {
  dependencies_.push_back({upstream, std::move(selectionChanged)});
  // Counts links: watching one upstream twice gives 2, and clearDependencies() erases the entry
  // only once both are gone.
  ++upstream->dependents_[this];
}

void ElementBase::clearDependencies() {
  auto deps = std::move(dependencies_);
  dependencies_.clear();
  for (auto& dep : deps) {
    auto it = dep.upstream->dependents_.find(this);
    if (it != dep.upstream->dependents_.end() && --it->second <= 0) {
      dep.upstream->dependents_.erase(it);
    }
    container_.scheduleDisposalCheck(dep.upstream);
  }
}

bool ElementBase::dependencyChanged(ElementBase* upstream) {
  bool changed = false;
  for (auto& dep : dependencies_) {
    if (dep.upstream != upstream) continue;
    if (!dep.selectionChanged || dep.selectionChanged()) changed = true;
  }
  return changed;
}

void ElementBase::dispose() {
  if (disposed_) return;
  // Set first so that the callbacks below cannot queue or start a rebuild of this element.
  disposed_ = true;
  ++generation_;
  if (currentRef_) currentRef_->expire();
  auto callbacks = std::move(onDispose_);
  onDispose_.clear();
  for (auto& fn : callbacks) fn();
  clearDependencies();
  erasedListeners_.clear();
}

// ---------------------------------------------------------------- ProviderContainer

namespace {
ProviderContainer* g_root = nullptr;
}

ProviderContainer::ProviderContainer(std::vector<Override> overrides, QObject* parent)
    : QObject(parent), overrides_(std::move(overrides)) {}

ProviderContainer::~ProviderContainer() {
  // Set first so that unlinking queues no work. Every element is disposed before any is destroyed,
  // since unlinking follows raw pointers to upstreams.
  destroying_ = true;
  if (g_root == this) g_root = nullptr;
  // Dependents first is not required: disposal only runs callbacks and unlinks.
  for (auto& [key, element] : elements_) element->dispose();
  elements_.clear();
}

ProviderContainer* ProviderContainer::root() { return g_root; }
void ProviderContainer::setRoot(ProviderContainer* container) { g_root = container; }

ElementBase* ProviderContainer::elementFor(const ProviderBase& key,
                                           std::shared_ptr<const ProviderBase> owned) {
  auto it = elements_.find(&key);
  if (it != elements_.end()) return it->second.get();
  std::shared_ptr<ElementBase> element;
  for (const auto& o : overrides_) {
    // The first match wins. Its element is still stored under the original key, so lookups, family
    // invalidation and auto-dispose follow the original provider.
    if (o.provider == &key || (o.family && o.family == key.family())) {
      element = o.create(*this, key);
      break;
    }
  }
  if (!element) element = key.createElement(*this, key);
  element->ownedKey_ = std::move(owned);
  ElementBase* raw = element.get();
  elements_.emplace(&key, std::move(element));
  // Catches an element that is created but never used; the check runs later, leaving the caller
  // time to add a listener.
  if (key.isAutoDispose()) scheduleDisposalCheck(raw);
  return raw;
}

void ProviderContainer::scheduleFlush(ElementBase* element) {
  if (destroying_) return;
  if (!element->queuedForFlush_) {
    element->queuedForFlush_ = true;
    flushQueue_.push_back(element->weak_from_this());
  }
  if (flushScheduled_) return;
  flushScheduled_ = true;
  QMetaObject::invokeMethod(this, &ProviderContainer::flush, Qt::QueuedConnection);
}

void ProviderContainer::flush() {
  while (!flushQueue_.empty()) {
    auto queue = std::move(flushQueue_);
    flushQueue_.clear();
    for (auto& weak : queue) {
      auto e = weak.lock();
      if (!e) continue;
      // Cleared before building so that an invalidation meanwhile can queue the element again.
      // Elements without listeners or dependents are skipped and stay dirty until read.
      e->queuedForFlush_ = false;
      if (e->isDisposed() || !e->isDirty() || !e->isListened()) continue;
      try {
        e->ensureBuilt();
      } catch (const std::exception& ex) {
        qWarning("Rebuilding %s failed: %s", qPrintable(e->provider().name()), ex.what());
      }
    }
  }
  // Stays true during the loop, so work queued by a rebuild joins the next pass without another
  // event.
  flushScheduled_ = false;
}

void ProviderContainer::scheduleDisposalCheck(ElementBase* element) {
  if (destroying_ || !element->provider().isAutoDispose()) return;
  disposalQueue_.push_back(element->weak_from_this());
  if (disposalScheduled_) return;
  disposalScheduled_ = true;
  QMetaObject::invokeMethod(this, &ProviderContainer::checkDisposals, Qt::QueuedConnection);
}

void ProviderContainer::checkDisposals() {
  // Disposal cascades: if A depends on B and B on C, all auto-dispose and otherwise unused, A goes
  // in the first pass, B in the second and C in the third.
  while (!disposalQueue_.empty()) {
    auto queue = std::move(disposalQueue_);
    disposalQueue_.clear();
    for (auto& weak : queue) {
      auto e = weak.lock();
      if (!e || e->isDisposed() || e->isUsed()) continue;
      e->dispose();
      // The local pointer keeps the element, and any key it owns, alive during the erase.
      elements_.erase(&e->provider());
    }
  }
  disposalScheduled_ = false;
}

void ProviderContainer::invalidateProvider(const ProviderBase& provider) {
  auto it = elements_.find(&provider);
  if (it != elements_.end()) it->second->invalidate();
}

void ProviderContainer::invalidateFamily(const FamilyBase& family) {
  for (auto& [key, element] : elements_) {
    if (key->family() == &family) element->invalidate();
  }
}

}  // namespace sorvella::platform
