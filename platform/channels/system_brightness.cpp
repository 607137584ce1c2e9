/*
 * Combines two sources for the dark preference: the desktop portal's setting, kept in portalDark_,
 * and the window colour of the palette while that is empty. The constructor subscribes to portal
 * changes and asks for the current value without blocking; both answers go through
 * setPortalValue(), which announces a change only if isDark() really flips.
 */
#include "platform/channels/system_brightness.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace sorvella::platform {

namespace {
constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kInterface = "org.freedesktop.portal.Settings";
constexpr auto kGroup = "org.freedesktop.appearance";
constexpr auto kKey = "color-scheme";

// Read answers a variant holding the value (some portals wrap it once more).
QVariant unwrap(QVariant v) {
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
  return v;
}
}  // namespace

// Value 0, for example, gives an empty result, which hands the decision back to the palette.
std::optional<bool> darkFromPortalColorScheme(uint value) {
  if (value == 1) return true;
  if (value == 2) return false;
  return std::nullopt;
}

SystemBrightness::SystemBrightness(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
  // Palette changes reach the application object as events. Without an application there is
  // nothing to watch.
  if (qApp) qApp->installEventFilter(this);
  if (!bus_.isConnected()) return;
  // Subscribed before the first read, so a change made while the answer is under way is not
  // missed.
  bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
               QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("Read"));
  read << QString::fromLatin1(kGroup) << QString::fromLatin1(kKey);
  // The watcher is a child of this object, so its callback cannot outlive it. Until a reply comes,
  // at most five seconds, isDark() answers from the palette.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<QDBusVariant> reply = *w;
    if (reply.isError()) return;  // no portal: the palette decides
    const QVariant v = unwrap(reply.argumentAt<0>().variant());
    bool ok = false;
    const uint value = v.toUInt(&ok);
    // A value that is no number is ignored and the earlier state stays.
    if (ok) setPortalValue(darkFromPortalColorScheme(value));
  });
}

bool SystemBrightness::isDark() const {
  if (portalDark_) return *portalDark_;
  // Lightness runs from 0 to 255, so 128 splits it in half: a window colour of 40 counts as dark,
  // 240 as light.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool SystemBrightness::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application sees events for its other objects too, hence the check of watched.
  // While the portal states a preference, the palette has no influence on isDark().
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !portalDark_) emit changed();
  return QObject::eventFilter(watched, event);
}

void SystemBrightness::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  // The portal sends this signal for its other settings as well.
  if (group != QLatin1String(kGroup) || key != QLatin1String(kKey)) return;
  bool ok = false;
  const uint v = unwrap(value.variant()).toUInt(&ok);
  if (ok) setPortalValue(darkFromPortalColorScheme(v));
}

void SystemBrightness::setPortalValue(std::optional<bool> dark) {
  // Taken before the assignment to compare what listeners see: going from empty to false under a
  // light palette emits nothing.
  const bool before = isDark();
  portalDark_ = dark;
  if (isDark() != before) emit changed();
}

}  // namespace sorvella::platform
