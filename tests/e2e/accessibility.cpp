/*
 * Reads what running applications expose to assistive tools, through AT-SPI over D-Bus, so that
 * tests can find controls by name, state and position. The constructor asks the session bus for
 * the address of the separate accessibility bus and connects to it; if either step fails, bus_
 * stays empty and the queries find nothing. The queries share one breadth-first walk and filter
 * the nodes it visits. Nothing is cached: each detail is a blocking call, so one result can span
 * changes in the interface.
 */
#include "tests/e2e/accessibility.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <algorithm>
#include <deque>
#include <initializer_list>

namespace sorvella::e2e {

namespace {

// A node of the tree: the bus name of its application and its object path.
struct NodeRef {
  QString service;
  QDBusObjectPath path;
};

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
// Bits of the state set.
constexpr int kStateChecked = 4;
constexpr int kStateFocused = 12;
constexpr int kStateShowing = 25;
constexpr int kStateVisible = 30;
// A bound on the walk, so a runaway tree fails a test instead of hanging it.
constexpr int kMaxNodes = 20000;

}  // namespace

}  // namespace sorvella::e2e

// The macro specialises a Qt template and must stand at global scope, which is why the namespaces
// are closed above and opened again below.
Q_DECLARE_METATYPE(sorvella::e2e::NodeRef)

namespace sorvella::e2e {

namespace {

// On the bus a node is a structure of a string and an object path. Registering the type needs both
// directions, and both must keep this order of fields.
QDBusArgument& operator<<(QDBusArgument& a, const NodeRef& n) {
  a.beginStructure();
  a << n.service << n.path;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, NodeRef& n) {
  a.beginStructure();
  a >> n.service >> n.path;
  a.endStructure();
  return a;
}

// Blocks for up to five seconds. A failure or timeout comes back as an error message and not as an
// exception, so callers check the reply type before they read arguments.
QDBusMessage call(const QDBusConnection& bus, const NodeRef& node, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage m =
      QDBusMessage::createMethodCall(node.service, node.path.path(), interface, method);
  m.setArguments(arguments);
  return bus.call(m, QDBus::Block, 5000);
}

// The standard Get call wraps the value in a variant, which is unwrapped here. On failure the
// result is an invalid QVariant, which reads as an empty string.
QVariant property(const QDBusConnection& bus, const NodeRef& node, const QString& name) {
  const QDBusMessage reply = call(bus, node, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {kAccessible, name});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().front().value<QDBusVariant>().variant();
}

// A node that fails to answer counts as having no children, so a control that vanishes during a
// walk ends its branch and not the walk.
QList<NodeRef> childrenOf(const QDBusConnection& bus, const NodeRef& node) {
  QList<NodeRef> out;
  const QDBusMessage reply = call(bus, node, kAccessible, QStringLiteral("GetChildren"));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
  const QDBusArgument arg = reply.arguments().front().value<QDBusArgument>();
  arg >> out;
  return out;
}

// The node's state bits; none when it does not answer.
QList<uint> stateOf(const QDBusConnection& bus, const NodeRef& node) {
  const QDBusMessage reply = call(bus, node, kAccessible, QStringLiteral("GetState"));
  QList<uint> words;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return words;
  reply.arguments().front().value<QDBusArgument>() >> words;
  return words;
}

// The states are packed in words of 32 bits: bit 30 is in word 0, and bit 35 would be bit 3 of
// word 1. A list too short for the bit counts as not set, so a node without an answer has no
// state.
bool hasState(const QList<uint>& words, int bit) {
  return words.size() > bit / 32 && (words[bit / 32] & (1u << (bit % 32)));
}

// Whether the node's state holds every one of `bits`.
bool hasStates(const QDBusConnection& bus, const NodeRef& node, std::initializer_list<int> bits) {
  // One call fetches the state for all the bits, so they describe the same moment.
  const QList<uint> words = stateOf(bus, node);
  return std::all_of(bits.begin(), bits.end(), [&](int bit) { return hasState(words, bit); });
}

bool showing(const QList<uint>& state) {
  return hasState(state, kStateShowing) && hasState(state, kStateVisible);
}

QString roleOf(const QDBusConnection& bus, const NodeRef& node) {
  const QDBusMessage reply = call(bus, node, kAccessible, QStringLiteral("GetRoleName"));
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
             ? reply.arguments().front().toString()
             : QString();
}

QRect extentsOf(const QDBusConnection& bus, const NodeRef& node) {
  // The argument has to be unsigned, because D-Bus matches calls by exact type and a plain int
  // would be sent as a different one.
  const QDBusMessage reply = call(bus, node, kComponent, QStringLiteral("GetExtents"),
                                  {QVariant::fromValue(uint(0))});  // screen coordinates
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  int x = 0, y = 0, w = 0, h = 0;
  const QDBusArgument arg = reply.arguments().front().value<QDBusArgument>();
  // The four numbers arrive as one structure, which must be entered before they can be read.
  arg.beginStructure();
  arg >> x >> y >> w >> h;
  arg.endStructure();
  return QRect(x, y, w, h);
}

}  // namespace

AccessibilityTree::AccessibilityTree(const QDBusConnection& session, QString connectionName)
    : connectionName_(std::move(connectionName)) {
  // Qt must know these types before values of them can travel through D-Bus variants.
  qDBusRegisterMetaType<NodeRef>();
  qDBusRegisterMetaType<QList<NodeRef>>();
  qDBusRegisterMetaType<QList<uint>>();
  const QDBusMessage reply =
      session.call(QDBusMessage::createMethodCall(
                       QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                   QDBus::Block, 10000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  const QString address = reply.arguments().front().toString();
  // Qt keeps connections in a table by name and returns the existing one for a name already in
  // use. Two trees alive at once therefore need different names, or destroying one would
  // disconnect the other's name.
  QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
  if (bus.isConnected()) bus_ = bus;
}

AccessibilityTree::~AccessibilityTree() {
  // Qt closes a connection only when the last object that refers to it is gone, so this copy is
  // dropped before the name is disconnected.
  bus_.reset();
  QDBusConnection::disconnectFromBus(connectionName_);
}

bool AccessibilityTree::connected() const {
  return bus_.has_value();
}

template <typename Visit>
void AccessibilityTree::walk(Visit&& visit) {
  if (!bus_) return;
  // Applications are the registry root's children. A container's own state says nothing about
  // its children (Qt leaves plain items out of the tree and hoists their children), so every
  // node is visited and only the showing ones are reported.
  std::deque<NodeRef> pending;
  for (const NodeRef& app : childrenOf(*bus_, NodeRef{kRegistry, QDBusObjectPath(kRoot)})) {
    // The walk starts at the children of each application; the application nodes themselves are
    // not visited.
    for (const NodeRef& window : childrenOf(*bus_, app)) pending.push_back(window);
  }
  int seen = 0;
  // The count is raised before the comparison, so at most 19999 nodes are visited. Visited nodes
  // are not remembered, so this limit is also what ends a walk through a tree that loops.
  while (!pending.empty() && ++seen < kMaxNodes) {
    const NodeRef node = pending.front();
    pending.pop_front();
    visit(node);
    for (const NodeRef& child : childrenOf(*bus_, node)) pending.push_back(child);
  }
}

QList<AccessibleControl> AccessibilityTree::find(const QString& name) {
  return find([&name](const QString& n) { return n == name; });
}

QList<AccessibleControl> AccessibilityTree::find(
    const std::function<bool(const QString&)>& matches) {
  QList<AccessibleControl> out;
  walk([&](const NodeRef& node) {
    // The name is asked for first because it rules out the most work: a node that does not match
    // costs this call and the one for its children, without those for state, role and extents.
    const QString name = property(*bus_, node, QStringLiteral("Name")).toString();
    if (name.isEmpty() || !matches(name)) return;
    const QList<uint> state = stateOf(*bus_, node);
    if (!showing(state)) return;
    out.append({name, roleOf(*bus_, node), extentsOf(*bus_, node), hasState(state, kStateChecked)});
  });
  return out;
}

std::optional<AccessibleControl> AccessibilityTree::focused() {
  // The scopes around the focused control hold the focus too; the walk goes down level by
  // level, so the last one found is the control itself.
  std::optional<AccessibleControl> out;
  walk([&](const NodeRef& node) {
    if (!hasStates(*bus_, node, {kStateFocused, kStateShowing, kStateVisible})) return;
    // The checked field is not filled in here, so it says nothing about the focused control.
    out = AccessibleControl{property(*bus_, node, QStringLiteral("Name")).toString(),
                            roleOf(*bus_, node), extentsOf(*bus_, node)};
  });
  return out;
}

QStringList AccessibilityTree::showingNames() {
  QStringList out;
  walk([&](const NodeRef& node) {
    const QString name = property(*bus_, node, QStringLiteral("Name")).toString();
    // The state is fetched only for nodes that have a name. Controls that share a name are each
    // listed.
    if (!name.isEmpty() && showing(stateOf(*bus_, node))) out << name;
  });
  return out;
}

}  // namespace sorvella::e2e
