// The program's controls as the accessibility bus shows them: found by accessible name (and
// role), waited for, and pressed with the real pointer.
#include <cstdlib>
#include <stdexcept>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {

namespace {

// Throws instead of handing back a status, so a helper that could not do its work ends the test
// body there, and no later step runs on a missing control or an unmoved pointer.
[[noreturn]] void fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

}  // namespace

AccessibilityTree& DesktopSession::accessibility() {
  // The tree is built on the first lookup and kept for later ones, while the connection is checked
  // on every call.
  if (!tree_) tree_ = std::make_unique<AccessibilityTree>(bus(), busConnection_ + "-a11y");
  if (!tree_->connected()) fail("the accessibility bus cannot be reached");
  return *tree_;
}

QList<AccessibleControl> DesktopSession::controls(
    const std::function<bool(const QString&)>& matches) {
  return accessibility().find(matches);
}

bool DesktopSession::controlShows(const QString& name, const QString& role) {
  return controlExtents(name, role).has_value();
}

// Takes the first control of that name whose role fits; an empty role fits all. The size is not
// looked at, so a control of zero width counts as showing here, though waitForMatch would pass
// over it.
std::optional<QRect> DesktopSession::controlExtents(const QString& name, const QString& role) {
  for (const AccessibleControl& c : accessibility().find(name)) {
    if (role.isEmpty() || c.role == role) return c.extents;
  }
  return std::nullopt;
}

bool DesktopSession::controlContainingShows(const QString& text) {
  return !accessibility().find([&](const QString& n) { return n.contains(text); }).isEmpty();
}

// Shared by the waits for a control to appear. Each look asks the bus anew and takes the first
// match with a real area, since a control without one gives the pointer nothing to land on.
QRect DesktopSession::waitForMatch(const std::function<bool(const QString&)>& matches,
                                   const QString& what, std::chrono::milliseconds limit,
                                   const QString& role) {
  QRect found;
  poll(
      [&] {
        for (const AccessibleControl& c : accessibility().find(matches)) {
          if (!role.isEmpty() && c.role != role) continue;
          if (c.extents.width() > 0 && c.extents.height() > 0) {
            found = c.extents;
            return true;
          }
        }
        // A program that has ended can show nothing more, so the poll stops early instead of using
        // up the limit. The rectangle is then still empty, and the failure below carries the
        // program's own output.
        return !running();
      },
      limit, 200ms);
  if (found.isEmpty()) {
    fail("no control " + what + " shows; showing: " + accessibility().showingNames().join(", ") +
         "\nthe program wrote:\n" + QString::fromUtf8(programErrors()));
  }
  return found;
}

QRect DesktopSession::waitForControl(const QString& name, std::chrono::milliseconds limit,
                                     const QString& role) {
  return waitForMatch([&](const QString& n) { return n == name; },
                      "named \"" + name + "\"" + (role.isEmpty() ? "" : " (" + role + ")"), limit,
                      role);
}

// Succeeds once no control has the name, in whatever role, and also when the program has ended. A
// test that needs it alive must check that separately.
void DesktopSession::waitForControlGone(const QString& name, std::chrono::milliseconds limit) {
  if (!poll([&] { return !controlShows(name) || !running(); }, limit, 200ms))
    fail("the control named \"" + name + "\" still shows");
}

void DesktopSession::waitForControlContainingGone(const QString& text,
                                                  std::chrono::milliseconds limit) {
  if (!poll([&] { return !controlContainingShows(text) || !running(); }, limit, 200ms))
    fail("a control whose name holds \"" + text + "\" still shows");
}

QRect DesktopSession::waitForControlContaining(const QString& text,
                                               std::chrono::milliseconds limit) {
  return waitForMatch([&](const QString& n) { return n.contains(text); },
                      "whose name holds \"" + text + "\"", limit);
}

std::optional<AccessibleControl> DesktopSession::focusedControl() {
  return accessibility().focused();
}

// With --sync xdotool returns only after the pointer has moved, so a request for the place it
// already holds is answered here without running the move.
void DesktopSession::movePointer(const QPoint& to) {
  const auto at = [&] {
    const ToolResult r = runTool("xdotool", {"getmouselocation", "--shell"});
    // Stays at (-1, -1) when the output has no X= and Y= lines, so an unread position does not
    // pass for an on-screen target and the move is still made.
    QPoint p(-1, -1);
    for (const QByteArray& line : r.out.split('\n')) {
      if (line.startsWith("X=")) p.setX(line.mid(2).toInt());
      if (line.startsWith("Y=")) p.setY(line.mid(2).toInt());
    }
    return p;
  };
  if (at() == to) return;
  const ToolResult r =
      runTool("xdotool", {"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())});
  if (!r.ok()) fail("xdotool mousemove failed: " + QString::fromUtf8(r.err));
}

// Positive notches turn the wheel down, negative ones up: -3 becomes three clicks of button 4,
// each followed by a pause of 0.03 s, all in one xdotool run.
void DesktopSession::wheelAt(const QPoint& where, int notches) {
  movePointer(where);
  // Buttons 4 and 5 of the X pointer are the wheel's notches up and down.
  QStringList steps;
  for (int i = 0; i < std::abs(notches); ++i) {
    steps << "click" << (notches > 0 ? "5" : "4") << "sleep"
          << "0.03";
  }
  const ToolResult r = runTool("xdotool", steps);
  if (!r.ok()) fail("xdotool wheel failed: " + QString::fromUtf8(r.err));
}

// The click lands on the rectangle's centre, so a 1 x 1 rectangle aims at one exact point.
void DesktopSession::clickAt(const QRect& where, int button) {
  movePointer(where.center());
  const ToolResult r = runTool("xdotool", {"click", QString::number(button)});
  if (!r.ok()) fail("xdotool click failed: " + QString::fromUtf8(r.err));
}

void DesktopSession::doubleClickAt(const QPoint& where) {
  movePointer(where);
  const ToolResult r = runTool("xdotool", {"click", "--repeat", "2", "--delay", "60", "1"});
  if (!r.ok()) fail("xdotool double click failed: " + QString::fromUtf8(r.err));
}

void DesktopSession::pressAndHold(const QPoint& where, int button, const QString& seconds) {
  movePointer(where);
  const QString b = QString::number(button);
  // Press, wait and release go in one run, so the hold lasts about the given seconds without the
  // start of a second process added to it.
  const ToolResult r = runTool("xdotool", {"mousedown", b, "sleep", seconds, "mouseup", b});
  if (!r.ok()) fail("xdotool press failed: " + QString::fromUtf8(r.err));
}

// Moves in small steps with the button down, so the program sees a path of motion and not one
// jump. The 24 pauses of 0.02 s and the last of 0.1 s make a drag last at least 0.58 s.
void DesktopSession::drag(const QPoint& from, const QPoint& to) {
  const auto at = [](const QPoint& p) {
    return QStringList{QString::number(p.x()), QString::number(p.y())};
  };
  movePointer(from);
  QStringList steps{"mousedown", "1"};
  constexpr int kSteps = 24;
  QPoint last = from;
  for (int i = 1; i <= kSteps; ++i) {
    steps << "sleep"
          << "0.02";
    // A move to where the pointer already is would wait out xdotool's 15 s (see movePointer).
    const QPoint next = from + (to - from) * i / kSteps;
    if (next == last) continue;
    steps << "mousemove"
          << "--sync" << at(next);
    last = next;
  }
  steps << "sleep"
        << "0.1"
        << "mouseup"
        << "1";
  const ToolResult r = runTool("xdotool", steps);
  if (!r.ok()) fail("xdotool drag failed: " + QString::fromUtf8(r.err));
}

// At rest means that two looks in a row found the same rectangle. The poll's outcome is not
// checked: a control still moving after 5 s yields its last seen place, not a failure.
QRect DesktopSession::waitForControlAtRest(const QString& name, const QString& role) {
  QRect where = waitForControl(name, kLongWait, role);
  poll(
      [&] {
        const std::optional<QRect> now = controlExtents(name, role);
        // A control missing for a moment leaves the last rectangle in place, and the comparison
        // resumes when it is back.
        if (!now) return false;
        const bool still = *now == where;
        where = *now;
        return still;
      },
      std::chrono::seconds(5));
  return where;
}

void DesktopSession::hoverControl(const QString& name, const QString& role) {
  // The pointer goes where the control has come to rest, not where a sliding page had it.
  movePointer(waitForControlAtRest(name, role).center());
}

void DesktopSession::clickControl(const QString& name, int button, const QString& role) {
  hoverControl(name, role);
  // hoverControl has already put the pointer on the control, so the button is pressed without
  // another move.
  const ToolResult r = runTool("xdotool", {"click", QString::number(button)});
  if (!r.ok()) fail("xdotool click failed: " + QString::fromUtf8(r.err));
}

}  // namespace sorvella::e2e
