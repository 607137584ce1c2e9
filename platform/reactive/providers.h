// The provider kinds: computed providers, synchronous notifiers, future providers, async
// notifiers and stream providers, each kept alive or auto-disposed, and families of them.
//
//   inline const auto countProvider = Provider<int>::keepAlive("countProvider", [](Ref& ref) { ... });
//   inline const auto tracksProvider = AsyncNotifierProvider<Tracks>::keepAlive("tracksProvider");
//   inline const auto albumProvider = FutureProviderFamily<Album, AlbumKey>::autoDispose(
//       "albumProvider", [](Ref& ref, const AlbumKey& key) -> QCoro::Task<Album> { ... });
//   ref.watch(albumProvider(key));
#pragma once

#include <QDebug>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/reactive/ref.h"

namespace sorvella::platform {

// ---------------------------------------------------------------- computed provider

template <typename T>
class Provider : public ProviderBase {
 public:
  using Value = T;
  using Element = ValueElement<T>;
  using Build = std::function<T(Ref&)>;

  Provider(QString name, bool autoDispose, Build build)
      : ProviderBase(std::move(name), autoDispose), build_(std::move(build)) {}
  static Provider keepAlive(QString name, Build build) { return Provider(std::move(name), false, std::move(build)); }
  static Provider autoDispose(QString name, Build build) { return Provider(std::move(name), true, std::move(build)); }
  Provider(Provider&& o) noexcept : ProviderBase(o.name_, o.autoDispose_), build_(std::move(o.build_)) {}

  std::shared_ptr<ElementBase> createElement(ProviderContainer& c, const ProviderBase& key) const override {
    struct E : Element {
      E(ProviderContainer& c, const ProviderBase& k, Build b) : Element(c, k), build(std::move(b)) {}
      void runBuild(const std::shared_ptr<Ref>& ref) override { this->setValue(build(*ref)); }
      Build build;
    };
    return std::make_shared<E>(c, key, build_);
  }

 private:
  Build build_;
};

// ---------------------------------------------------------------- synchronous notifier

template <typename S>
class Notifier {
 public:
  using State = S;
  virtual ~Notifier() = default;
  virtual S build(Ref& ref) = 0;

  const S& state() { return element_->value(); }
  void setState(S next) { element_->setValue(std::move(next)); }
  Ref& ref() { return *ref_; }
  // Listens to this notifier's own state changes for as long as the current build lasts.
  void listenSelf(std::function<void(const std::optional<S>&, const S&)> fn) {
    selfSubscriptions_.push_back(element_->listen(std::move(fn), true));
  }

 private:
  template <typename>
  friend class NotifierProvider;
  ValueElement<S>* element_ = nullptr;
  std::shared_ptr<Ref> ref_;
  std::vector<Subscription> selfSubscriptions_;
};

template <typename N>
class NotifierProvider : public ProviderBase {
 public:
  using NotifierType = N;
  using Value = typename N::State;
  using Element = ValueElement<Value>;
  using Factory = std::function<std::unique_ptr<N>()>;

  NotifierProvider(QString name, bool autoDispose, Factory factory)
      : ProviderBase(std::move(name), autoDispose), factory_(std::move(factory)) {}
  static NotifierProvider keepAlive(QString name, Factory f = [] { return std::make_unique<N>(); }) {
    return NotifierProvider(std::move(name), false, std::move(f));
  }
  static NotifierProvider autoDispose(QString name, Factory f = [] { return std::make_unique<N>(); }) {
    return NotifierProvider(std::move(name), true, std::move(f));
  }
  NotifierProvider(NotifierProvider&& o) noexcept
      : ProviderBase(o.name_, o.autoDispose_), factory_(std::move(o.factory_)) {}

  struct E : Element {
    E(ProviderContainer& c, const ProviderBase& k, std::unique_ptr<N> n) : Element(c, k), notifier(std::move(n)) {}
    void runBuild(const std::shared_ptr<Ref>& ref) override {
      notifier->element_ = this;
      notifier->ref_ = ref;
      notifier->selfSubscriptions_.clear();
      this->dropSelfListeners();
      this->setValue(notifier->build(*ref));
    }
    std::unique_ptr<N> notifier;
  };
  std::shared_ptr<ElementBase> createElement(ProviderContainer& c, const ProviderBase& key) const override {
    return std::make_shared<E>(c, key, factory_());
  }
  N& notifierOf(Element& e) const { return *static_cast<E&>(e).notifier; }

 private:
  Factory factory_;
};

// ---------------------------------------------------------------- future provider

template <typename T>
class FutureProvider : public ProviderBase {
 public:
  using DataType = T;
  using Value = AsyncValue<T>;
  using Element = AsyncElement<T>;
  using Build = std::function<QCoro::Task<T>(Ref&)>;

  FutureProvider(QString name, bool autoDispose, Build build)
      : ProviderBase(std::move(name), autoDispose), build_(std::move(build)) {}
  static FutureProvider keepAlive(QString name, Build b) { return FutureProvider(std::move(name), false, std::move(b)); }
  static FutureProvider autoDispose(QString name, Build b) { return FutureProvider(std::move(name), true, std::move(b)); }
  FutureProvider(FutureProvider&& o) noexcept : ProviderBase(o.name_, o.autoDispose_), build_(std::move(o.build_)) {}

  std::shared_ptr<ElementBase> createElement(ProviderContainer& c, const ProviderBase& key) const override {
    struct E : Element {
      E(ProviderContainer& c, const ProviderBase& k, Build b) : Element(c, k), build(std::move(b)) {}
      void runBuild(const std::shared_ptr<Ref>& ref) override {
        this->setLoading();
        this->startFuture(build(*ref), ref);
      }
      Build build;
    };
    return std::make_shared<E>(c, key, build_);
  }

 private:
  Build build_;
};

// ---------------------------------------------------------------- async notifier

template <typename T>
class AsyncNotifier {
 public:
  using DataType = T;
  virtual ~AsyncNotifier() = default;
  virtual QCoro::Task<T> build(Ref& ref) = 0;

  const AsyncValue<T>& state() { return element_->value(); }
  void setState(AsyncValue<T> next) { element_->settle(std::move(next)); }
  void setData(T value) { element_->setData(std::move(value)); }
  // The data once the current build (or state) settles.
  QCoro::Task<T> future() { return element_->future(); }
  Ref& ref() { return *ref_; }
  void listenSelf(std::function<void(const std::optional<AsyncValue<T>>&, const AsyncValue<T>&)> fn) {
    selfSubscriptions_.push_back(element_->listen(std::move(fn), true));
  }

 private:
  template <typename>
  friend class AsyncNotifierProvider;
  AsyncElement<T>* element_ = nullptr;
  std::shared_ptr<Ref> ref_;
  std::vector<Subscription> selfSubscriptions_;
};

template <typename N>
class AsyncNotifierProvider : public ProviderBase {
 public:
  using NotifierType = N;
  using DataType = typename N::DataType;
  using Value = AsyncValue<DataType>;
  using Element = AsyncElement<DataType>;
  using Factory = std::function<std::unique_ptr<N>()>;

  AsyncNotifierProvider(QString name, bool autoDispose, Factory factory)
      : ProviderBase(std::move(name), autoDispose), factory_(std::move(factory)) {}
  static AsyncNotifierProvider keepAlive(QString name, Factory f = [] { return std::make_unique<N>(); }) {
    return AsyncNotifierProvider(std::move(name), false, std::move(f));
  }
  static AsyncNotifierProvider autoDispose(QString name, Factory f = [] { return std::make_unique<N>(); }) {
    return AsyncNotifierProvider(std::move(name), true, std::move(f));
  }
  AsyncNotifierProvider(AsyncNotifierProvider&& o) noexcept
      : ProviderBase(o.name_, o.autoDispose_), factory_(std::move(o.factory_)) {}

  struct E : Element {
    E(ProviderContainer& c, const ProviderBase& k, std::unique_ptr<N> n) : Element(c, k), notifier(std::move(n)) {}
    void runBuild(const std::shared_ptr<Ref>& ref) override {
      notifier->element_ = this;
      notifier->ref_ = ref;
      notifier->selfSubscriptions_.clear();
      this->dropSelfListeners();
      this->setLoading();
      this->startFuture(notifier->build(*ref), ref);
    }
    std::unique_ptr<N> notifier;
  };
  std::shared_ptr<ElementBase> createElement(ProviderContainer& c, const ProviderBase& key) const override {
    return std::make_shared<E>(c, key, factory_());
  }
  N& notifierOf(Element& e) const { return *static_cast<E&>(e).notifier; }

 private:
  Factory factory_;
};

// ---------------------------------------------------------------- stream provider

// Where a stream provider's build delivers its events; events of a superseded build are dropped.
template <typename T>
class StreamSink {
 public:
  StreamSink(std::weak_ptr<AsyncElement<T>> e, int generation) : element_(std::move(e)), generation_(generation) {}
  void add(T value) const {
    if (auto e = live()) e->setData(std::move(value));
  }
  void addError(std::exception_ptr error) const {
    if (auto e = live()) e->setError(error);
  }

 private:
  std::shared_ptr<AsyncElement<T>> live() const {
    auto e = element_.lock();
    return e && !e->isDisposed() && e->generation() == generation_ ? e : nullptr;
  }
  std::weak_ptr<AsyncElement<T>> element_;
  int generation_;
};

template <typename T>
class StreamProvider : public ProviderBase {
 public:
  using DataType = T;
  using Value = AsyncValue<T>;
  using Element = AsyncElement<T>;
  using Build = std::function<void(Ref&, StreamSink<T>)>;

  StreamProvider(QString name, bool autoDispose, Build build)
      : ProviderBase(std::move(name), autoDispose), build_(std::move(build)) {}
  static StreamProvider keepAlive(QString name, Build b) { return StreamProvider(std::move(name), false, std::move(b)); }
  static StreamProvider autoDispose(QString name, Build b) { return StreamProvider(std::move(name), true, std::move(b)); }
  StreamProvider(StreamProvider&& o) noexcept : ProviderBase(o.name_, o.autoDispose_), build_(std::move(o.build_)) {}

  std::shared_ptr<ElementBase> createElement(ProviderContainer& c, const ProviderBase& key) const override {
    struct E : Element {
      E(ProviderContainer& c, const ProviderBase& k, Build b) : Element(c, k), build(std::move(b)) {}
      void runBuild(const std::shared_ptr<Ref>& ref) override {
        this->setLoading();
        build(*ref, StreamSink<T>(std::static_pointer_cast<Element>(this->shared_from_this()), this->generation_));
      }
      Build build;
    };
    return std::make_shared<E>(c, key, build_);
  }

 private:
  Build build_;
};

// ---------------------------------------------------------------- families

class FamilyBase {
 public:
  FamilyBase(QString name, bool autoDispose) : name_(std::move(name)), autoDispose_(autoDispose) {}
  virtual ~FamilyBase() = default;
  FamilyBase(const FamilyBase&) = delete;
  FamilyBase& operator=(const FamilyBase&) = delete;
  const QString& name() const { return name_; }
  bool isAutoDispose() const { return autoDispose_; }

 protected:
  void adopt(ProviderBase& member, QString argumentText) const {
    member.family_ = this;
    member.argumentText_ = std::move(argumentText);
  }
  QString name_;
  bool autoDispose_;
};

template <typename Arg>
QString argumentText(const Arg& arg) {
  if constexpr (requires { arg.toString(); }) {
    return arg.toString();
  } else if constexpr (requires { QString::number(arg); }) {
    return QString::number(arg);
  } else if constexpr (std::is_convertible_v<Arg, QString>) {
    return QString(arg);
  } else {
    return QStringLiteral("<argument>");
  }
}

// A provider of kind `Kind` per argument. Members are compared by the argument's value
// (std::hash and ==); a member lives while its element or a caller holds it, so the same
// argument gives the same member for as long as it is in use.
template <typename Kind, typename Arg>
class Family : public FamilyBase {
 public:
  using Member = std::shared_ptr<const Kind>;
  using MakeMember = std::function<std::unique_ptr<Kind>(const QString& name, bool autoDispose, const Arg&)>;

  Family(QString name, bool autoDispose, MakeMember make)
      : FamilyBase(std::move(name), autoDispose), make_(std::move(make)), members_(std::make_shared<Members>()) {}

  Member operator()(const Arg& arg) const {
    std::lock_guard lock(members_->mutex);
    auto it = members_->map.find(arg);
    if (it != members_->map.end()) {
      if (auto alive = it->second.lock()) return alive;
    }
    std::unique_ptr<Kind> raw = make_(name_, autoDispose_, arg);
    adopt(*raw, argumentText(arg));
    std::weak_ptr<Members> weakMembers = members_;
    Member member(raw.release(), [weakMembers, arg](const Kind* p) {
      if (auto m = weakMembers.lock()) {
        std::lock_guard lock(m->mutex);
        auto it = m->map.find(arg);
        if (it != m->map.end() && it->second.expired()) m->map.erase(it);
        m->argOf.erase(p);
      }
      delete p;
    });
    members_->map[arg] = member;
    members_->argOf[member.get()] = arg;
    return member;
  }

  // The argument of a live member.
  Arg argumentOf(const ProviderBase& member) const {
    std::lock_guard lock(members_->mutex);
    return members_->argOf.at(&member);
  }

  size_t liveMembers() const {
    std::lock_guard lock(members_->mutex);
    return members_->map.size();
  }

  // Replaces every member of this family by the member of `replacement` with the same argument.
  Override overrideWith(std::shared_ptr<Family> replacement) const {
    Override o;
    o.family = this;
    o.create = [this, replacement](ProviderContainer& c, const ProviderBase& key) {
      const Arg arg = argumentOf(key);
      auto member = (*replacement)(arg);
      auto e = member->createElement(c, key);
      return e;
    };
    return o;
  }

 private:
  struct Members {
    mutable std::mutex mutex;
    std::unordered_map<Arg, std::weak_ptr<const Kind>> map;
    std::unordered_map<const ProviderBase*, Arg> argOf;
  };
  MakeMember make_;
  std::shared_ptr<Members> members_;
};

template <typename T, typename Arg>
struct ProviderFamily : Family<Provider<T>, Arg> {
  using Base = Family<Provider<T>, Arg>;
  using Build = std::function<T(Ref&, const Arg&)>;
  ProviderFamily(QString name, bool autoDispose, Build build)
      : Base(std::move(name), autoDispose, [build](const QString& n, bool ad, const Arg& arg) {
          return std::make_unique<Provider<T>>(n, ad, [build, arg](Ref& r) { return build(r, arg); });
        }) {}
  static ProviderFamily keepAlive(QString name, Build b) { return ProviderFamily(std::move(name), false, std::move(b)); }
  static ProviderFamily autoDispose(QString name, Build b) { return ProviderFamily(std::move(name), true, std::move(b)); }
};

template <typename T, typename Arg>
struct FutureProviderFamily : Family<FutureProvider<T>, Arg> {
  using Base = Family<FutureProvider<T>, Arg>;
  using Build = std::function<QCoro::Task<T>(Ref&, const Arg&)>;
  FutureProviderFamily(QString name, bool autoDispose, Build build)
      : Base(std::move(name), autoDispose, [build](const QString& n, bool ad, const Arg& arg) {
          return std::make_unique<FutureProvider<T>>(n, ad, [build, arg](Ref& r) { return build(r, arg); });
        }) {}
  static FutureProviderFamily keepAlive(QString name, Build b) { return FutureProviderFamily(std::move(name), false, std::move(b)); }
  static FutureProviderFamily autoDispose(QString name, Build b) { return FutureProviderFamily(std::move(name), true, std::move(b)); }
};

template <typename T, typename Arg>
struct StreamProviderFamily : Family<StreamProvider<T>, Arg> {
  using Base = Family<StreamProvider<T>, Arg>;
  using Build = std::function<void(Ref&, StreamSink<T>, const Arg&)>;
  StreamProviderFamily(QString name, bool autoDispose, Build build)
      : Base(std::move(name), autoDispose, [build](const QString& n, bool ad, const Arg& arg) {
          return std::make_unique<StreamProvider<T>>(n, ad, [build, arg](Ref& r, StreamSink<T> s) { build(r, s, arg); });
        }) {}
  static StreamProviderFamily keepAlive(QString name, Build b) { return StreamProviderFamily(std::move(name), false, std::move(b)); }
  static StreamProviderFamily autoDispose(QString name, Build b) { return StreamProviderFamily(std::move(name), true, std::move(b)); }
};

// Notifier families: the notifier is constructed with the argument.
template <typename N, typename Arg>
struct NotifierProviderFamily : Family<NotifierProvider<N>, Arg> {
  using Base = Family<NotifierProvider<N>, Arg>;
  NotifierProviderFamily(QString name, bool autoDispose)
      : Base(std::move(name), autoDispose, [](const QString& n, bool ad, const Arg& arg) {
          return std::make_unique<NotifierProvider<N>>(n, ad, [arg] { return std::make_unique<N>(arg); });
        }) {}
  static NotifierProviderFamily keepAlive(QString name) { return NotifierProviderFamily(std::move(name), false); }
  static NotifierProviderFamily autoDispose(QString name) { return NotifierProviderFamily(std::move(name), true); }
};

template <typename N, typename Arg>
struct AsyncNotifierProviderFamily : Family<AsyncNotifierProvider<N>, Arg> {
  using Base = Family<AsyncNotifierProvider<N>, Arg>;
  AsyncNotifierProviderFamily(QString name, bool autoDispose)
      : Base(std::move(name), autoDispose, [](const QString& n, bool ad, const Arg& arg) {
          return std::make_unique<AsyncNotifierProvider<N>>(n, ad, [arg] { return std::make_unique<N>(arg); });
        }) {}
  static AsyncNotifierProviderFamily keepAlive(QString name) { return AsyncNotifierProviderFamily(std::move(name), false); }
  static AsyncNotifierProviderFamily autoDispose(QString name) { return AsyncNotifierProviderFamily(std::move(name), true); }
};

// ---------------------------------------------------------------- overrides

// Replaces `provider` by `replacement` (a provider of the same kind) in one container.
template <typename P>
Override overrideWith(const P& provider, std::shared_ptr<const P> replacement) {
  Override o;
  o.provider = &provider;
  o.create = [replacement](ProviderContainer& c, const ProviderBase& key) { return replacement->createElement(c, key); };
  return o;
}

template <typename T>
Override overrideWithValue(const Provider<T>& provider, T value) {
  return overrideWith(provider, std::make_shared<const Provider<T>>(provider.name(), provider.isAutoDispose(),
                                                                     [value](Ref&) { return value; }));
}

template <typename T>
Override overrideWithValue(const FutureProvider<T>& provider, T value) {
  return overrideWith(provider, std::make_shared<const FutureProvider<T>>(
                                    provider.name(), provider.isAutoDispose(),
                                    [value](Ref&) -> QCoro::Task<T> { co_return value; }));
}

}  // namespace sorvella::platform
