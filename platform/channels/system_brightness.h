// Whether the desktop prefers a dark appearance: the desktop portal's colour-scheme setting
// where a portal runs (followed as it changes), else the brightness of the system palette.
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace sorvella::platform {

// The portal's org.freedesktop.appearance color-scheme: 1 prefers dark, 2 prefers light,
// anything else states no preference.
std::optional<bool> darkFromPortalColorScheme(uint value);

class SystemBrightness : public QObject {
  Q_OBJECT

 public:
  explicit SystemBrightness(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  bool isDark() const;
  // Whether the portal has answered with a preference.
  bool fromPortal() const { return portalDark_.has_value(); }

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  void setPortalValue(std::optional<bool> dark);
  QDBusConnection bus_;
  std::optional<bool> portalDark_;
};

}  // namespace sorvella::platform
