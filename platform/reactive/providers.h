// The provider kinds: computed providers, synchronous notifiers, future providers, async
// notifiers and stream providers, each kept alive or auto-disposed, and families of them.
//
//   inline const auto countProvider =
//       Provider<int>::keepAlive("countProvider", [](Ref& ref) { ... });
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

// ---------------------------------------------------------------- the shape of every kind

namespace detail {
// Hands a build's result to its element: a value at once, a future's data once it settles.
// The element shows loading before the build starts, since a build may settle it at once.
template <typename V, typename Build>
void runBuildInto(ValueElement<V>& e, Build&& build, const std::shared_ptr<Ref>&) {
  e.setValue(build());
}
template <typename T, typename Build>
void runBuildInto(AsyncElement<T>& e, Build&& build, const std::shared_ptr<Ref>& ref) {
  e.setLoading();
  e.startFuture(build(), ref);
}
}  // namespace detail

// A provider kind: a name, kept alive or auto-disposed, and the source every element of it is
// made from (a build function, or a factory of notifiers). `Self::Built` is the element type,
// constructed from the source; kinds with a `Self::defaultSource()` may be declared without one.
template <typename Self, typename SourceType>
class ProviderKind : public ProviderBase {
 public:
  using Source = SourceType;

  ProviderKind(QString name, bool autoDispose, Source source)
      : ProviderBase(std::move(name), autoDispose), source_(std::move(source)) {}
  ProviderKind(ProviderKind&& o) noexcept
      : ProviderBase(o.name_, o.autoDispose_), source_(std::move(o.source_)) {}
  static Self keepAlive(QString name, Source source = Self::defaultSource()) {
    return Self(std::move(name), false, std::move(source));
  }
  static Self autoDispose(QString name, Source source = Self::defaultSource()) {
    return Self(std::move(name), true, std::move(source));
  }

  std::shared_ptr<ElementBase> createElement(ProviderContainer& c,
                                             const ProviderBase& key) const override {
    return std::make_shared<typename Self::Built>(c, key, source_);
  }

 protected:
  Source source_;
};

// The element of a provider whose source is its build function.
template <typename ElementType, typename Build>
struct BuildElement : ElementType {
  BuildElement(ProviderContainer& c, const ProviderBase& k, const Build& b)
      : ElementType(c, k), build(b) {}
  void runBuild(const std::shared_ptr<Ref>& ref) override {
    detail::runBuildInto(
        *this, [&] { return build(*ref); }, ref);
  }
  Build build;
};

// ---------------------------------------------------------------- computed and future providers

template <typename T>
class Provider : public ProviderKind<Provider<T>, std::function<T(Ref&)>> {
 public:
  using Value = T;
  using Element = ValueElement<T>;
  using Build = std::function<T(Ref&)>;
  using Built = BuildElement<Element, Build>;
  using ProviderKind<Provider, Build>::ProviderKind;
};

template <typename T>
class FutureProvider : public ProviderKind<FutureProvider<T>, std::function<QCoro::Task<T>(Ref&)>> {
 public:
  using DataType = T;
  using Value = AsyncValue<T>;
  using Element = AsyncElement<T>;
  using Build = std::function<QCoro::Task<T>(Ref&)>;
  using Built = BuildElement<Element, Build>;
  using ProviderKind<FutureProvider, Build>::ProviderKind;
};

// ---------------------------------------------------------------- notifiers

template <typename N, typename ElementType>
struct NotifierElement;

// What every notifier has of its element: the state it writes, the Ref of the current build,
// and its listeners on its own state, which last as long as that build.
template <typename ElementType>
class NotifierBase {
 public:
  using StateType = typename ElementType::Value;
  virtual ~NotifierBase() = default;

  const StateType& state() { return element_->value(); }
  Ref& ref() { return *ref_; }
  void listenSelf(typename ElementType::Listener fn) {
    selfSubscriptions_.push_back(element_->listen(std::move(fn), true));
  }

 protected:
  ElementType* element_ = nullptr;

 private:
  template <typename, typename>
  friend struct NotifierElement;
  void bind(ElementType* element, std::shared_ptr<Ref> ref) {
    element_ = element;
    ref_ = std::move(ref);
    selfSubscriptions_.clear();
  }
  std::shared_ptr<Ref> ref_;
  std::vector<Subscription> selfSubscriptions_;
};

template <typename S>
class Notifier : public NotifierBase<ValueElement<S>> {
 public:
  using State = S;
  virtual S build(Ref& ref) = 0;
  void setState(S next) { this->element_->setValue(std::move(next)); }
};

template <typename T>
class AsyncNotifier : public NotifierBase<AsyncElement<T>> {
 public:
  using DataType = T;
  virtual QCoro::Task<T> build(Ref& ref) = 0;
  void setState(AsyncValue<T> next) { this->element_->settle(std::move(next)); }
  void setData(T value) { this->element_->setData(std::move(value)); }
  // The data once the current build (or state) settles.
  QCoro::Task<T> future() { return this->element_->future(); }
};

// The element of a notifier provider: owns one notifier for its whole life and rebinds it to
// every build.
template <typename N, typename ElementType>
struct NotifierElement : ElementType {
  NotifierElement(ProviderContainer& c, const ProviderBase& k,
                  const std::function<std::unique_ptr<N>()>& make)
      : ElementType(c, k), notifier(make()) {}
  void runBuild(const std::shared_ptr<Ref>& ref) override {
    notifier->bind(this, ref);
    this->dropSelfListeners();
    detail::runBuildInto(
        *this, [&] { return notifier->build(*ref); }, ref);
  }
  std::unique_ptr<N> notifier;
};

template <typename Self, typename N, typename ElementType>
class NotifierKind : public ProviderKind<Self, std::function<std::unique_ptr<N>()>> {
 public:
  using NotifierType = N;
  using Value = typename ElementType::Value;
  using Element = ElementType;
  using Factory = std::function<std::unique_ptr<N>()>;
  using Built = NotifierElement<N, ElementType>;
  using ProviderKind<Self, Factory>::ProviderKind;

  static Factory defaultSource() {
    return [] { return std::make_unique<N>(); };
  }
  N& notifierOf(Element& e) const { return *static_cast<Built&>(e).notifier; }
};

template <typename N>
class NotifierProvider
    : public NotifierKind<NotifierProvider<N>, N, ValueElement<typename N::State>> {
 public:
  using NotifierKind<NotifierProvider, N, ValueElement<typename N::State>>::NotifierKind;
};

template <typename N>
class AsyncNotifierProvider
    : public NotifierKind<AsyncNotifierProvider<N>, N, AsyncElement<typename N::DataType>> {
 public:
  using DataType = typename N::DataType;
  using NotifierKind<AsyncNotifierProvider, N, AsyncElement<DataType>>::NotifierKind;
};

// ---------------------------------------------------------------- stream provider

// Where a stream provider's build delivers its events; events of a superseded build are dropped.
template <typename T>
class StreamSink {
 public:
  StreamSink(std::weak_ptr<AsyncElement<T>> e, int generation)
      : element_(std::move(e)), generation_(generation) {}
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

template <typename T, typename Build>
struct StreamElement : AsyncElement<T> {
  StreamElement(ProviderContainer& c, const ProviderBase& k, const Build& b)
      : AsyncElement<T>(c, k), build(b) {}
  void runBuild(const std::shared_ptr<Ref>& ref) override {
    this->setLoading();
    build(*ref, StreamSink<T>(std::static_pointer_cast<AsyncElement<T>>(this->shared_from_this()),
                              this->generation_));
  }
  Build build;
};

template <typename T>
class StreamProvider
    : public ProviderKind<StreamProvider<T>, std::function<void(Ref&, StreamSink<T>)>> {
 public:
  using DataType = T;
  using Value = AsyncValue<T>;
  using Element = AsyncElement<T>;
  using Build = std::function<void(Ref&, StreamSink<T>)>;
  using Built = StreamElement<T, Build>;
  using ProviderKind<StreamProvider, Build>::ProviderKind;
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
  using MakeMember =
      std::function<std::unique_ptr<Kind>(const QString& name, bool autoDispose, const Arg&)>;

  Family(QString name, bool autoDispose, MakeMember make)
      : FamilyBase(std::move(name), autoDispose),
        make_(std::move(make)),
        members_(std::make_shared<Members>()) {}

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

// A family of `Kind` providers. Its source takes the argument last; each member's source is
// the family's with the argument bound. Notifier families construct the notifier from the
// argument unless given a source.
template <typename Kind, typename Arg, typename Source>
class FamilyKind : public Family<Kind, Arg> {
 public:
  FamilyKind(QString name, bool autoDispose, Source source)
      : Family<Kind, Arg>(std::move(name), autoDispose,
                          [source](const QString& n, bool ad, const Arg& arg) {
                            return std::make_unique<Kind>(
                                n, ad, typename Kind::Source([source, arg](auto&&... xs) {
                                  return source(std::forward<decltype(xs)>(xs)..., arg);
                                }));
                          }) {}
  static FamilyKind keepAlive(QString name, Source source = defaultSource()) {
    return FamilyKind(std::move(name), false, std::move(source));
  }
  static FamilyKind autoDispose(QString name, Source source = defaultSource()) {
    return FamilyKind(std::move(name), true, std::move(source));
  }

  static Source defaultSource() requires requires { typename Kind::NotifierType; }
  {
    return [](const Arg& arg) { return std::make_unique<typename Kind::NotifierType>(arg); };
  }
};

template <typename T, typename Arg>
using ProviderFamily = FamilyKind<Provider<T>, Arg, std::function<T(Ref&, const Arg&)>>;
template <typename T, typename Arg>
using FutureProviderFamily =
    FamilyKind<FutureProvider<T>, Arg, std::function<QCoro::Task<T>(Ref&, const Arg&)>>;
template <typename T, typename Arg>
using StreamProviderFamily =
    FamilyKind<StreamProvider<T>, Arg, std::function<void(Ref&, StreamSink<T>, const Arg&)>>;
template <typename N, typename Arg>
using NotifierProviderFamily =
    FamilyKind<NotifierProvider<N>, Arg, std::function<std::unique_ptr<N>(const Arg&)>>;
template <typename N, typename Arg>
using AsyncNotifierProviderFamily =
    FamilyKind<AsyncNotifierProvider<N>, Arg, std::function<std::unique_ptr<N>(const Arg&)>>;

// ---------------------------------------------------------------- overrides

// Replaces `provider` by `replacement` (a provider of the same kind) in one container.
template <typename P>
Override overrideWith(const P& provider, std::shared_ptr<const P> replacement) {
  Override o;
  o.provider = &provider;
  o.create = [replacement](ProviderContainer& c, const ProviderBase& key) {
    return replacement->createElement(c, key);
  };
  return o;
}

template <typename T>
Override overrideWithValue(const Provider<T>& provider, T value) {
  return overrideWith(provider,
                      std::make_shared<const Provider<T>>(provider.name(), provider.isAutoDispose(),
                                                          [value](Ref&) { return value; }));
}

template <typename T>
Override overrideWithValue(const FutureProvider<T>& provider, T value) {
  return overrideWith(provider, std::make_shared<const FutureProvider<T>>(
                                    provider.name(), provider.isAutoDispose(),
                                    [value](Ref&) -> QCoro::Task<T> { co_return value; }));
}

}  // namespace sorvella::platform
