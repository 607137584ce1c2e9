// The program's controls as a screen reader sees them: the accessibility bus of the session
// (at-spi), walked over D-Bus. End-to-end tests find a control by its accessible name and
// press it with the real pointer where the control says it is on the screen.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace sorvella::e2e {

struct AccessibleControl {
  QString name;
  QString role;
  QRect extents;         // on the screen
  bool checked = false;  // a checked box, or a menu entry that shows its mark
};

class AccessibilityTree {
 public:
  // `session`: the session bus that owns org.a11y.Bus.
  explicit AccessibilityTree(const QDBusConnection& session, QString connectionName);
  ~AccessibilityTree();
  AccessibilityTree(const AccessibilityTree&) = delete;
  AccessibilityTree& operator=(const AccessibilityTree&) = delete;

  // Whether the accessibility bus was reached.
  bool connected() const;
  // Every control now showing whose accessible name is `name`, in tree order.
  QList<AccessibleControl> find(const QString& name);
  // The same for names that `matches` accepts.
  QList<AccessibleControl> find(const std::function<bool(const QString&)>& matches);
  // The showing control that holds the keyboard focus (the innermost of the scopes that hold
  // it), named or not; nullopt when none does.
  std::optional<AccessibleControl> focused();
  // The names of every showing control, for the message of a failed wait.
  QStringList showingNames();

 private:
  template <typename Visit>
  void walk(Visit&& visit);

  QString connectionName_;
  std::optional<QDBusConnection> bus_;
};

}  // namespace sorvella::e2e
