// The provider container's core: providers (descriptions), elements (their live state in one
// container), the dependency graph and the Ref handed to every build.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/async/completer.h"

namespace sorvella::platform {

class ProviderContainer;
class ElementBase;
class FamilyBase;
class Ref;

// Using a Ref whose build was superseded or whose provider was disposed.
class StaleRefError : public std::logic_error {
 public:
  explicit StaleRefError(const QString& provider)
      : std::logic_error(("Ref of " + provider + " used after its build ended").toStdString()) {}
};

class ProviderBase {
 public:
  ProviderBase(QString name, bool autoDispose) : name_(std::move(name)), autoDispose_(autoDispose) {}
  virtual ~ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;

  const QString& name() const { return name_; }
  bool isAutoDispose() const { return autoDispose_; }
  const FamilyBase* family() const { return family_; }
  // A readable form of the family argument, for logs.
  const QString& argumentText() const { return argumentText_; }

  // Creates the live state of this provider in `container`, registered under `key` (the
  // provider itself, or the provider it overrides).
  virtual std::shared_ptr<ElementBase> createElement(ProviderContainer& container,
                                                     const ProviderBase& key) const = 0;

 protected:
  friend class FamilyBase;
  QString name_;
  bool autoDispose_;
  const FamilyBase* family_ = nullptr;
  QString argumentText_;
};

// RAII handle of a listener; closing it (or destroying it) removes the listener.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> close) : close_(std::move(close)) {}
  Subscription(Subscription&& o) noexcept : close_(std::exchange(o.close_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      close();
      close_ = std::exchange(o.close_, nullptr);
    }
    return *this;
  }
  ~Subscription() { close(); }
  void close() {
    if (auto c = std::exchange(close_, nullptr)) c();
  }
  bool active() const { return close_ != nullptr; }

 private:
  std::function<void()> close_;
};

class ElementBase : public std::enable_shared_from_this<ElementBase> {
 public:
  ElementBase(ProviderContainer& container, const ProviderBase& key);
  virtual ~ElementBase();

  const ProviderBase& provider() const { return *key_; }
  ProviderContainer& container() const { return container_; }
  bool isDisposed() const { return disposed_; }
  bool isDirty() const { return dirty_; }
  int generation() const { return generation_; }

  // Builds when dirty (first use, invalidated, or a dependency changed).
  void ensureBuilt();
  // Marks for a rebuild; elements that are listened to rebuild at the next flush.
  void invalidate();
  // Whether anything keeps this element: dependents, listeners or pending reads.
  bool isUsed() const { return !dependents_.empty() || listenerCount_ > 0 || keepAliveLinks_ > 0; }
  bool isListened() const { return !dependents_.empty() || listenerCount_ > 0; }

  void addOnDispose(std::function<void()> fn) { onDispose_.push_back(std::move(fn)); }
  // Pending reads and the like keep an auto-dispose element alive.
  void retain() { ++keepAliveLinks_; }
  void release();

  // Type-erased access for QML and logs.
  virtual QVariant valueAsVariant() { return {}; }
  virtual bool isLoadingValue() { return false; }
  virtual QString errorText() { return {}; }
  int addErasedListener(std::function<void()> fn);
  void removeErasedListener(int id);

  void dispose();

 protected:
  friend class Ref;
  friend class ProviderContainer;
  // Runs the provider's build with a fresh Ref.
  virtual void runBuild(const std::shared_ptr<Ref>& ref) = 0;
  // Called by the typed element after its value changed.
  void valueChanged();
  void listenerAdded() { ++listenerCount_; }
  void listenerRemoved();

  struct Dependency {
    ElementBase* upstream;
    std::function<bool()> selectionChanged;  // null: any change counts
  };
  void addDependency(ElementBase* upstream, std::function<bool()> selectionChanged);
  void clearDependencies();
  bool dependencyChanged(ElementBase* upstream);

  ProviderContainer& container_;
  const ProviderBase* key_;
  std::shared_ptr<const ProviderBase> ownedKey_;  // family members live as long as their element
  std::vector<Dependency> dependencies_;
  std::unordered_map<ElementBase*, int> dependents_;
  std::vector<std::function<void()>> onDispose_;
  std::vector<std::pair<int, std::function<void()>>> erasedListeners_;
  std::shared_ptr<Ref> currentRef_;
  int listenerCount_ = 0;
  int keepAliveLinks_ = 0;
  int nextListenerId_ = 1;
  int generation_ = 0;
  bool dirty_ = true;
  bool building_ = false;
  bool disposed_ = false;
  bool queuedForFlush_ = false;
};

}  // namespace sorvella::platform
