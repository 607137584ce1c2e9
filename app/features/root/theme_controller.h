// Keeps the Theme's scheme in step with the settings row's theme and theme
// colour and with the desktop's brightness.
#pragma once

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "db/tables/app_state_persistence_table.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

namespace platform {
class SystemBrightness;
}

// The brightness of a theme setting ("light", "dark", else the system's).
bool darkFor(const std::optional<QString>& themeSetting, bool systemDark);

class ThemeController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool dark READ dark NOTIFY changed)

 public:
  explicit ThemeController(QObject* parent = nullptr);
  ~ThemeController() override;
  bool dark() const { return dark_; }
  void classBegin() override {}
  void componentComplete() override;

 signals:
  void changed();

 private:
  void apply();
  std::optional<AppStatePersistenceData> settings_;
  std::unique_ptr<platform::SystemBrightness> system_;
  platform::Subscription subscription_;
  bool dark_ = false;
};

}  // namespace sorvella
