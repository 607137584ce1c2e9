/*
 * Combines the stored theme settings with the desktop's brightness into the application's colour
 * scheme. Nothing is watched until componentComplete() runs; from then on a changed row and a
 * brightness signal both end in apply(), which rebuilds the scheme from the members as they stand.
 */
#include "features/root/theme_controller.h"

#include "core/hex_color.h"
#include "core/theme/theme.h"
#include "features/root/shell_wiring.h"
#include "platform/channels/system_brightness.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

bool darkFor(const std::optional<QString>& themeSetting, bool systemDark) {
  if (themeSetting == QStringLiteral("dark")) return true;
  if (themeSetting == QStringLiteral("light")) return false;
  return systemDark;
}

ThemeController::ThemeController(QObject* parent) : QObject(parent) {}
ThemeController::~ThemeController() = default;

void ThemeController::componentComplete() {
  system_ = std::make_unique<platform::SystemBrightness>();
  connect(system_.get(), &platform::SystemBrightness::changed, this, &ThemeController::apply);
  if (auto* container = platform::containerForQml()) {
    subscription_ = shell::watchSettings(*container, [this](const std::optional<AppStatePersistenceData>& row) {
      // A missing row on either side counts as different, so apply() runs. It reads settings_,
      // which is why the row is stored first.
      const bool same = settings_ && row && settings_->theme == row->theme && settings_->themeColor == row->themeColor;
      settings_ = row;
      if (!same) apply();
    });
  }
  apply();
}

void ThemeController::apply() {
  const bool dark = darkFor(settings_ ? settings_->theme : std::nullopt, system_ && system_->isDark());
  // A stored colour that cannot be read falls back to the default (and is logged).
  const QColor seed = themeColorOrDefault(settings_ ? settings_->themeColor : std::nullopt);
  Theme::instance()->setScheme(buildAppScheme(seed, dark), seed);
  // A new colour alone rebuilds the scheme above without this signal, since only `dark` is a
  // property.
  if (dark != dark_) {
    dark_ = dark;
    emit changed();
  }
}

}  // namespace sorvella
