// The platform's package information (name, version, build number) as a provider.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include "platform/reactive/reactive.h"

namespace sorvella {

struct PackageInfoData {
  Q_GADGET
  Q_PROPERTY(QString appName MEMBER appName)
  Q_PROPERTY(QString version MEMBER version)
  Q_PROPERTY(QString buildNumber MEMBER buildNumber)

 public:
  QString appName;
  QString packageName;
  QString version;
  QString buildNumber;
  bool operator==(const PackageInfoData&) const = default;
};

// Asks the platform and returns its answer unchanged.
QCoro::Task<PackageInfoData> packageInfo(platform::Ref& ref);

inline const auto packageInfoProvider =
    platform::FutureProvider<PackageInfoData>::autoDispose("packageInfoProvider", packageInfo);

// Each blank-separated word with its first letter upper-cased ("sorvella app" → "Sorvella App").
QString capitalizeWords(const QString& text);

}  // namespace sorvella

Q_DECLARE_METATYPE(sorvella::PackageInfoData)
