// The state behind the library screen's sections: what the scan controls, the location list and
// the content tables show, following the scanning state, the library folders and the library
// statistics as they change, and the commands their buttons start (none of them awaited; their
// failures go to the global error handling).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

#include "platform/reactive/reactive.h"
#include "providers/library_stats.h"
#include "state/scan_state.h"

namespace sorvella {

// `LibraryScanControls`: the scan buttons, the failures of the last scan, the message and the
// progress block.
class LibraryScanControlsState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(int errorCount READ errorCount NOTIFY changed)
  // "<count> scan error(s):", the count in plain digits.
  Q_PROPERTY(QString errorCountText READ errorCountText NOTIFY changed)
  // "<first failure's path> and others"
  Q_PROPERTY(QString errorSummary READ errorSummary NOTIFY changed)
  Q_PROPERTY(QStringList errorPaths READ errorPaths NOTIFY changed)
  Q_PROPERTY(QString scanMessage READ scanMessage NOTIFY changed)
  // A scan runs and was not asked to stop.
  Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
  // 1 - remaining / total, or null (an indeterminate bar) while the total is not known.
  Q_PROPERTY(QVariant progress READ progress NOTIFY changed)
  Q_PROPERTY(bool hasLocations READ hasLocations NOTIFY changed)
  Q_PROPERTY(bool scanEnabled READ scanEnabled NOTIFY changed)
  // One line per folder that is not watched for changes, saying why.
  Q_PROPERTY(QStringList watchProblems READ watchProblems NOTIFY changed)

 public:
  explicit LibraryScanControlsState(QObject* parent = nullptr,
                                    platform::ProviderContainer* container = nullptr);

  int errorCount() const { return int(scan_.errors.size()); }
  QString errorCountText() const;
  QString errorSummary() const;
  QStringList errorPaths() const;
  QString scanMessage() const { return scan_.scanMessage; }
  bool scanning() const { return scan_.isScanning && !scan_.scanCanceled; }
  QVariant progress() const;
  bool hasLocations() const { return hasLocations_; }
  bool scanEnabled() const { return hasLocations_ && !scanning(); }
  QStringList watchProblems() const { return watchProblems_; }

  Q_INVOKABLE void fullScan();
  Q_INVOKABLE void scan();
  Q_INVOKABLE void cancelScan();

 signals:
  void changed();

 private:
  platform::ProviderContainer* container_;
  platform::Subscription scanSubscription_;
  platform::Subscription locationsSubscription_;
  platform::Subscription watchSubscription_;
  ScanState scan_;
  bool hasLocations_ = false;
  QStringList watchProblems_;
};

// `LibraryLocationList` and the "Add Location" button.
class LibraryLocationsState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // One {id, path} per library folder in row order (none while loading); `path` as shown.
  Q_PROPERTY(QVariantList locations READ locations NOTIFY changed)

 public:
  explicit LibraryLocationsState(QObject* parent = nullptr,
                                 platform::ProviderContainer* container = nullptr);

  QVariantList locations() const { return locations_; }

  // The path without a leading "/storage/emulated/0/".
  static QString shownPath(const QString& path);

  // The folder chooser, then the new row; nothing when the user cancels.
  Q_INVOKABLE void addLocation();
  // Deletes the row at once, without asking.
  Q_INVOKABLE void removeLocation(qint64 id);

 signals:
  void changed();

 private:
  platform::ProviderContainer* container_;
  platform::Subscription subscription_;
  QVariantList locations_;
};

// `LibraryContentSection`: the "Files" and "Counts" tables, every text made here.
class LibraryContentState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // One {format, files, size, bitrate} per format, in the order of the statistics.
  Q_PROPERTY(QVariantList formatRows READ formatRows NOTIFY changed)
  // {files, size, bitrate} of the "total" row.
  Q_PROPERTY(QVariantMap totalRow READ totalRow NOTIFY changed)
  // {label, value} for "albums", "artists", "genres" and "labels".
  Q_PROPERTY(QVariantList countRows READ countRows NOTIFY changed)

 public:
  explicit LibraryContentState(QObject* parent = nullptr,
                               platform::ProviderContainer* container = nullptr);

  QVariantList formatRows() const;
  QVariantMap totalRow() const;
  QVariantList countRows() const;

  // A mean bitrate as shown: rounded to the nearest whole number, halves away from zero.
  static QString bitrateText(double bitrate);

 signals:
  void changed();

 private:
  platform::ProviderContainer* container_;
  platform::Subscription subscription_;
  std::optional<LibraryStats> stats_;  // none while the statistics load
};

// The "Adding music" page's link to the companion sync app.
class AddMusicInstructions : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  using QObject::QObject;
  // Opens the sync app's page in the browser; a failure goes to the global error handling.
  Q_INVOKABLE void openSyncAppPage();
};

}  // namespace sorvella
