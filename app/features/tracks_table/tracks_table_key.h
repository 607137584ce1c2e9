// The key object of one tracks-table view: the state of a table belongs to its key, and a view
// that comes back under a new key starts afresh. Keys compare by identity (a serial number that
// is never reused in a run), so two views never share a state by accident.
//
// The view that carries a key mounts itself here with a way to measure its laid-out width;
// resizing a column converts pixels to flex units through it.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace sorvella {

class TracksTableKey {
  Q_GADGET
  Q_PROPERTY(quint64 serial READ serial CONSTANT)

 public:
  TracksTableKey() = default;
  static TracksTableKey create();

  quint64 serial() const { return serial_; }
  bool isNull() const { return serial_ == 0; }
  bool operator==(const TracksTableKey&) const = default;
  QString toString() const { return QStringLiteral("TracksTableKey#%1").arg(serial_); }
  // A hidden friend, so it never hides the global qHash overloads from code in this namespace.
  friend size_t qHash(const TracksTableKey& key, size_t seed = 0) {
    return ::qHash(key.serial_, seed);
  }

 private:
  explicit TracksTableKey(quint64 serial) : serial_(serial) {}
  quint64 serial_ = 0;
};

// Views currently laid out under a key, each with a function giving its width in logical
// pixels. UI thread only.
class TracksTableViews {
 public:
  using Width = std::function<double()>;
  static void mount(const TracksTableKey& key, Width width);
  static void unmount(const TracksTableKey& key);
  // The width of the key's view; none when no view is mounted under it.
  static std::optional<double> widthOf(const TracksTableKey& key);
};

}  // namespace sorvella

Q_DECLARE_METATYPE(sorvella::TracksTableKey)

template <>
struct std::hash<sorvella::TracksTableKey> {
  size_t operator()(const sorvella::TracksTableKey& k) const noexcept { return qHash(k); }
};
