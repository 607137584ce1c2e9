/*
 * Copies the platform service's answer into the app's own struct, and capitalizes words.
 */
#include "core/package_info.h"

#include "platform/channels/services.h"

namespace sorvella {

QCoro::Task<PackageInfoData> packageInfo(platform::Ref&) {
  const platform::PackageInfo info = co_await platform::packageInfoService().packageInfo();
  co_return PackageInfoData{info.appName, info.packageName, info.version, info.buildNumber};
}

QString capitalizeWords(const QString& text) {
  QStringList words = text.split(' ');
  for (QString& w : words) {
    // Two blanks in a row give an empty word, which has no first character.
    if (!w.isEmpty()) w[0] = w[0].toUpper();
  }
  return words.join(' ');
}

}  // namespace sorvella
