// The progress of a library scan.
#pragma once

#include <QList>
#include <QString>

#include "db/track_scan_result.h"

namespace sorvella {

struct ScanState {
  bool isScanning = false;
  bool scanCanceled = false;
  QString scanMessage;
  QList<ErrorTrackScanResult> errors;  // the files whose tags could not be read
  qint64 scanRemaining = 0;
  qint64 scanTotal = 0;  // 0 while the files are still being listed

  bool operator==(const ScanState&) const = default;
  QString toString() const;
};

}  // namespace sorvella
