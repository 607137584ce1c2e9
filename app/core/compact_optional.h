// Optional values that take no more room than the value itself.
//
// A catalogue holds up to a million tracks of some thirty columns, most of them nullable; a
// std::optional pads each of them to twice its size and a QString takes three words even when
// every row repeats the same genre. These types keep the interface callers use of
// std::optional (has_value, value, *, value_or, reset, comparisons, assignment from a value
// or std::nullopt, conversion to and from std::optional; -> where the value lies in place) and
// spend no extra byte on absence:
//  - OptionalInt: four bytes for any qint64 or absence (the numbers of tags fit in place; a
//    larger one is kept aside under a handle);
//  - OptionalReal: NaN means absent (SQLite stores a NaN as NULL, so it never reads one back);
//  - OptionalDateTime: a null QDateTime means absent (an out-of-range stored date reads as
//    one);
//  - OptionalText and SharedText: one pointer to an immutable, reference-counted text, so that
//    equal texts of many rows can share one copy; SharedText is never absent;
//  - OptionalUtf8Text: one pointer to immutable UTF-8 bytes, made into a QString only when
//    read, for long texts that are rarely shown.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <atomic>
#include <cmath>
#include <compare>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace sorvella {

// --------------------------------------------------------------------------- integers

namespace compact {

// The numbers too large for an OptionalInt's own four bytes, each kept once for the program's
// life under a handle: the numbers of a catalogue are track, disc and movement numbers, years and
// ratings, so a handle is a rarity, and the same number read again takes the same handle.
// Thread-safe.
struct WideInts {
  static qint32 handleOf(qint64 v);
  static qint64 valueOf(qint32 handle);
};

}  // namespace compact

// A nullable 64-bit integer in four bytes: absent, a number held in place, or a handle to one
// of the rare numbers beyond that range (compact::WideInts). Every qint64 can be held, and a
// number is held one way only (in place when it fits), so equal values have equal bits.
class OptionalInt {
 public:
  using value_type = qint64;

  constexpr OptionalInt() noexcept = default;
  constexpr OptionalInt(std::nullopt_t) noexcept {}  // NOLINT: as std::optional
  OptionalInt(qint64 v) : c_(cellOf(v)) {}           // NOLINT: as std::optional
  OptionalInt(const std::optional<qint64>& v)        // NOLINT: as std::optional
      : c_(v ? cellOf(*v) : kAbsent) {}

  constexpr bool has_value() const noexcept { return c_ != kAbsent; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  qint64 operator*() const noexcept { return isHandle(c_) ? compact::WideInts::valueOf(c_) : c_; }
  qint64 value() const {
    if (!has_value()) throw std::bad_optional_access();
    return **this;
  }
  qint64 value_or(qint64 fallback) const noexcept { return has_value() ? **this : fallback; }
  constexpr void reset() noexcept { c_ = kAbsent; }
  operator std::optional<qint64>() const {  // NOLINT: as std::optional
    return has_value() ? std::optional<qint64>(**this) : std::nullopt;
  }

  friend constexpr bool operator==(const OptionalInt&, const OptionalInt&) = default;
  friend constexpr bool operator==(const OptionalInt& a, std::nullopt_t) { return !a; }
  // Without these std::optional's own template would take a compact optional for a value.
  friend bool operator==(const OptionalInt& a, const std::optional<qint64>& b) {
    return b ? a == *b : !a;
  }
  friend bool operator==(const OptionalInt& a, qint64 b) { return a.has_value() && *a == b; }
  // As std::optional orders: absent before every value.
  friend std::strong_ordering operator<=>(const OptionalInt& a, const OptionalInt& b) {
    // Absent is the lowest cell and numbers in place are ordered as their cells.
    if (!isHandle(a.c_) && !isHandle(b.c_)) return a.c_ <=> b.c_;
    if (!a || !b) return a.has_value() <=> b.has_value();
    return *a <=> *b;
  }

  // The numbers held in place; any other number takes a handle.
  static constexpr qint32 kHandles = qint32(1) << 30;
  static constexpr qint64 kLowestInPlace =
      qint64(std::numeric_limits<qint32>::lowest()) + 1 + kHandles;
  static constexpr qint64 kHighestInPlace = std::numeric_limits<qint32>::max();

 private:
  // The cell: the lowest qint32 for absent, the kHandles cells above it for handles, the rest
  // for the numbers themselves.
  static constexpr qint32 kAbsent = std::numeric_limits<qint32>::lowest();
  static constexpr bool isHandle(qint32 c) noexcept { return c > kAbsent && c < kLowestInPlace; }
  static qint32 cellOf(qint64 v) {
    if (v >= kLowestInPlace && v <= kHighestInPlace) return qint32(v);
    return compact::WideInts::handleOf(v);
  }
  qint32 c_ = kAbsent;
};

// ------------------------------------------------------------------------------ reals

class OptionalReal {
 public:
  using value_type = double;
  constexpr OptionalReal() noexcept = default;
  constexpr OptionalReal(std::nullopt_t) noexcept {}    // NOLINT: as std::optional
  constexpr OptionalReal(double v) noexcept : v_(v) {}  // NOLINT: NaN reads as absent
  constexpr OptionalReal(const std::optional<double>& v) noexcept  // NOLINT: as std::optional
      : v_(v ? *v : kAbsent) {}

  bool has_value() const noexcept { return !std::isnan(v_); }
  explicit operator bool() const noexcept { return has_value(); }
  constexpr const double& operator*() const noexcept { return v_; }
  constexpr const double* operator->() const noexcept { return &v_; }
  const double& value() const {
    if (!has_value()) throw std::bad_optional_access();
    return v_;
  }
  double value_or(double fallback) const noexcept { return has_value() ? v_ : fallback; }
  constexpr void reset() noexcept { v_ = kAbsent; }
  operator std::optional<double>() const {  // NOLINT: as std::optional
    return has_value() ? std::optional<double>(v_) : std::nullopt;
  }

  friend bool operator==(const OptionalReal& a, const OptionalReal& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || a.v_ == b.v_);
  }
  friend bool operator==(const OptionalReal& a, std::nullopt_t) { return !a; }
  friend bool operator==(const OptionalReal& a, const std::optional<double>& b) {
    return b ? a == *b : !a;
  }
  friend bool operator==(const OptionalReal& a, double b) { return a.has_value() && a.v_ == b; }
  friend std::partial_ordering operator<=>(const OptionalReal& a, const OptionalReal& b) {
    if (!a || !b) return a.has_value() <=> b.has_value();
    return a.v_ <=> b.v_;
  }

 private:
  static constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();
  double v_ = kAbsent;
};

// ------------------------------------------------------------------------- date-times

class OptionalDateTime {
 public:
  using value_type = QDateTime;
  OptionalDateTime() noexcept = default;
  OptionalDateTime(std::nullopt_t) noexcept {}                // NOLINT: as std::optional
  OptionalDateTime(QDateTime v) noexcept : v_(std::move(v)) {}  // NOLINT: null reads as absent
  OptionalDateTime(const std::optional<QDateTime>& v)           // NOLINT: as std::optional
      : v_(v ? *v : QDateTime()) {}

  bool has_value() const noexcept { return !v_.isNull(); }
  explicit operator bool() const noexcept { return has_value(); }
  const QDateTime& operator*() const noexcept { return v_; }
  const QDateTime* operator->() const noexcept { return &v_; }
  const QDateTime& value() const {
    if (!has_value()) throw std::bad_optional_access();
    return v_;
  }
  QDateTime value_or(const QDateTime& fallback) const { return has_value() ? v_ : fallback; }
  void reset() noexcept { v_ = QDateTime(); }
  operator std::optional<QDateTime>() const {  // NOLINT: as std::optional
    return has_value() ? std::optional<QDateTime>(v_) : std::nullopt;
  }

  friend bool operator==(const OptionalDateTime& a, const OptionalDateTime& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || a.v_ == b.v_);
  }
  friend bool operator==(const OptionalDateTime& a, std::nullopt_t) { return !a; }
  friend bool operator==(const OptionalDateTime& a, const std::optional<QDateTime>& b) {
    return b ? a == *b : !a;
  }
  friend bool operator==(const OptionalDateTime& a, const QDateTime& b) {
    return a.has_value() && a.v_ == b;
  }

 private:
  QDateTime v_;
};

// ------------------------------------------------------------------------------ texts

namespace compact {

// A counted reference to an immutable box that has a `refs` count and a static `destroy`; no
// box means nothing held.
template <typename Box>
class BoxRef {
 public:
  BoxRef() noexcept = default;
  // Takes over the one reference a new box starts with.
  explicit BoxRef(const Box* adopted) noexcept : box_(adopted) {}
  BoxRef(const BoxRef& o) noexcept : box_(o.box_) { retain(); }
  BoxRef(BoxRef&& o) noexcept : box_(std::exchange(o.box_, nullptr)) {}
  BoxRef& operator=(const BoxRef& o) noexcept {
    if (box_ != o.box_) {
      o.retain();
      release();
      box_ = o.box_;
    }
    return *this;
  }
  BoxRef& operator=(BoxRef&& o) noexcept {
    if (this != &o) {
      release();
      box_ = std::exchange(o.box_, nullptr);
    }
    return *this;
  }
  ~BoxRef() { release(); }

  bool empty() const noexcept { return box_ == nullptr; }
  const Box* get() const noexcept { return box_; }
  bool sameAs(const BoxRef& o) const noexcept { return box_ == o.box_; }
  void reset() noexcept {
    release();
    box_ = nullptr;
  }

 private:
  void retain() const noexcept {
    if (box_) box_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (box_ && box_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Box::destroy(box_);
  }
  const Box* box_ = nullptr;
};

// One immutable text shared by the values that point at it.
struct TextBox {
  mutable std::atomic<qint32> refs;
  const QString text;
  static void destroy(const TextBox* box) { delete box; }
};

class TextRef : public BoxRef<TextBox> {
 public:
  TextRef() noexcept = default;
  explicit TextRef(QString text) : BoxRef(new TextBox{{1}, std::move(text)}) {}
  const QString& text() const noexcept { return get()->text; }
};

// Immutable UTF-8 bytes, kept right after the box.
struct Utf8Box {
  mutable std::atomic<qint32> refs;
  qsizetype size;
  static const Utf8Box* make(const char* bytes, qsizetype size) {
    void* at = ::operator new(sizeof(Utf8Box) + size_t(size));
    auto* box = new (at) Utf8Box{{1}, size};
    if (size > 0) std::memcpy(reinterpret_cast<char*>(box + 1), bytes, size_t(size));
    return box;
  }
  static void destroy(const Utf8Box* box) {
    box->~Utf8Box();
    ::operator delete(const_cast<Utf8Box*>(box));
  }
  const char* bytes() const noexcept { return reinterpret_cast<const char*>(this + 1); }
};

inline const QString kNoText;

}  // namespace compact

template <typename U>
concept TextLike = std::is_constructible_v<QString, U>;

// A text that is always there (an empty text when nothing was given).
class SharedText {
 public:
  SharedText() noexcept = default;
  SharedText(QString v) : ref_(std::move(v)) {}  // NOLINT: as a QString
  template <TextLike U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, QString> &&
           !std::is_same_v<std::remove_cvref_t<U>, SharedText>)
  SharedText(U&& v) : ref_(QString(std::forward<U>(v))) {}  // NOLINT: as a QString
  // Shares the box of another value.
  explicit SharedText(compact::TextRef ref) noexcept : ref_(std::move(ref)) {}

  const QString& text() const noexcept { return ref_.empty() ? compact::kNoText : ref_.text(); }
  operator const QString&() const noexcept { return text(); }  // NOLINT: as a QString
  const QString* operator->() const noexcept { return &text(); }

  // The QString members callers use most, so that `track.album.isEmpty()` reads as before.
  bool isEmpty() const noexcept { return text().isEmpty(); }
  bool isNull() const noexcept { return text().isNull(); }
  qsizetype size() const noexcept { return text().size(); }
  qsizetype length() const noexcept { return text().size(); }
  const QChar* constData() const noexcept { return text().constData(); }
  QString toLower() const { return text().toLower(); }
  QString toUpper() const { return text().toUpper(); }
  QString trimmed() const { return text().trimmed(); }
  QByteArray toUtf8() const { return text().toUtf8(); }
  bool startsWith(const QString& s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
    return text().startsWith(s, cs);
  }
  int compare(const QString& s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
    return text().compare(s, cs);
  }
  const compact::TextRef& ref() const noexcept { return ref_; }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.ref_.sameAs(b.ref_) || a.text() == b.text();
  }
  friend bool operator==(const SharedText& a, const QString& b) { return a.text() == b; }
  friend bool operator==(const SharedText& a, QLatin1StringView b) { return a.text() == b; }
  friend bool operator==(const SharedText& a, const char* utf8) {
    return a.text() == QString::fromUtf8(utf8);
  }
  friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
    return a.text().compare(b.text()) <=> 0;
  }

 private:
  compact::TextRef ref_;
};

inline size_t qHash(const SharedText& t, size_t seed = 0) noexcept {
  return ::qHash(t.text(), seed);
}

// A text that may be absent; equal texts may share one box.
class OptionalText {
 public:
  using value_type = QString;
  OptionalText() noexcept = default;
  OptionalText(std::nullopt_t) noexcept {}      // NOLINT: as std::optional
  OptionalText(QString v) : ref_(std::move(v)) {}  // NOLINT: as std::optional
  template <TextLike U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, QString> &&
           !std::is_same_v<std::remove_cvref_t<U>, OptionalText> &&
           !std::is_same_v<std::remove_cvref_t<U>, SharedText> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
  OptionalText(U&& v) : ref_(QString(std::forward<U>(v))) {}  // NOLINT: as std::optional
  OptionalText(const std::optional<QString>& v)  // NOLINT: as std::optional
      : ref_(v ? compact::TextRef(*v) : compact::TextRef()) {}
  OptionalText(const SharedText& v) noexcept : ref_(v.ref()) {  // NOLINT: shares its box
    if (ref_.empty()) ref_ = compact::TextRef(QString());
  }

  bool has_value() const noexcept { return !ref_.empty(); }
  explicit operator bool() const noexcept { return has_value(); }
  const QString& operator*() const noexcept { return ref_.text(); }
  const QString* operator->() const noexcept { return &ref_.text(); }
  const QString& value() const {
    if (!has_value()) throw std::bad_optional_access();
    return ref_.text();
  }
  QString value_or(const QString& fallback) const { return has_value() ? ref_.text() : fallback; }
  void reset() noexcept { ref_.reset(); }
  operator std::optional<QString>() const {  // NOLINT: as std::optional
    return has_value() ? std::optional<QString>(ref_.text()) : std::nullopt;
  }
  const compact::TextRef& ref() const noexcept { return ref_; }

  friend bool operator==(const OptionalText& a, const OptionalText& b) {
    if (a.ref_.sameAs(b.ref_)) return true;
    return a.has_value() && b.has_value() && *a == *b;
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a; }
  friend bool operator==(const OptionalText& a, const std::optional<QString>& b) {
    return b ? a == *b : !a;
  }
  friend bool operator==(const OptionalText& a, const QString& b) { return a && *a == b; }
  friend bool operator==(const OptionalText& a, QLatin1StringView b) { return a && *a == b; }
  friend bool operator==(const OptionalText& a, const char* utf8) {
    return a && *a == QString::fromUtf8(utf8);
  }
  friend std::strong_ordering operator<=>(const OptionalText& a, const OptionalText& b) {
    if (!a || !b) return a.has_value() <=> b.has_value();
    return a->compare(*b) <=> 0;
  }

 private:
  compact::TextRef ref_;
};

// A text that may be absent, kept as its UTF-8 bytes: each read makes a new QString.
class OptionalUtf8Text {
 public:
  using value_type = QString;
  OptionalUtf8Text() noexcept = default;
  OptionalUtf8Text(std::nullopt_t) noexcept {}  // NOLINT: as std::optional
  OptionalUtf8Text(const QString& v) {          // NOLINT: as std::optional
    const QByteArray bytes = v.toUtf8();
    ref_ = Ref(compact::Utf8Box::make(bytes.constData(), bytes.size()));
  }
  template <TextLike U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, QString> &&
           !std::is_same_v<std::remove_cvref_t<U>, OptionalUtf8Text> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
  OptionalUtf8Text(U&& v) : OptionalUtf8Text(QString(std::forward<U>(v))) {}  // NOLINT
  OptionalUtf8Text(const std::optional<QString>& v)  // NOLINT: as std::optional
      : OptionalUtf8Text(v ? OptionalUtf8Text(*v) : OptionalUtf8Text()) {}
  // Bytes that are already UTF-8 (as SQLite hands out a text column).
  static OptionalUtf8Text fromUtf8(const char* bytes, qsizetype size) {
    OptionalUtf8Text t;
    t.ref_ = Ref(compact::Utf8Box::make(bytes, size));
    return t;
  }

  bool has_value() const noexcept { return !ref_.empty(); }
  explicit operator bool() const noexcept { return has_value(); }
  QString operator*() const { return QString::fromUtf8(ref_.get()->bytes(), ref_.get()->size); }
  // For `lyrics->size()`: the made text lives as long as the expression.
  struct Arrow {
    QString text;
    const QString* operator->() const noexcept { return &text; }
  };
  Arrow operator->() const { return Arrow{**this}; }
  QString value() const {
    if (!has_value()) throw std::bad_optional_access();
    return **this;
  }
  QString value_or(const QString& fallback) const { return has_value() ? **this : fallback; }
  void reset() noexcept { ref_.reset(); }
  operator std::optional<QString>() const {  // NOLINT: as std::optional
    return has_value() ? std::optional<QString>(**this) : std::nullopt;
  }
  // The stored bytes, without a conversion.
  QByteArrayView utf8() const noexcept {
    return has_value() ? QByteArrayView(ref_.get()->bytes(), ref_.get()->size) : QByteArrayView();
  }

  friend bool operator==(const OptionalUtf8Text& a, const OptionalUtf8Text& b) {
    return a.ref_.sameAs(b.ref_) || (a && b && a.utf8() == b.utf8());
  }
  friend bool operator==(const OptionalUtf8Text& a, std::nullopt_t) { return !a; }
  friend bool operator==(const OptionalUtf8Text& a, const std::optional<QString>& b) {
    return b ? a == *b : !a;
  }
  friend bool operator==(const OptionalUtf8Text& a, const QString& b) { return a && *a == b; }
  friend bool operator==(const OptionalUtf8Text& a, const char* utf8) {
    return a && a.utf8() == QByteArrayView(utf8);
  }

 private:
  using Ref = compact::BoxRef<compact::Utf8Box>;
  Ref ref_;
};

// The compact optionals above, for code generic over std::optional and these; what each holds
// is its value_type, as for std::optional.
template <typename M>
concept CompactOptional =
    std::is_same_v<M, OptionalInt> || std::is_same_v<M, OptionalReal> ||
    std::is_same_v<M, OptionalDateTime> || std::is_same_v<M, OptionalText> ||
    std::is_same_v<M, OptionalUtf8Text>;

}  // namespace sorvella
