// The progress of a library scan.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "db/track_scan_result.h"

namespace sorvella {

struct ScanState {
  Q_GADGET
  // What the scan progress bar reads from QML.
  Q_PROPERTY(bool isScanning MEMBER isScanning)
  Q_PROPERTY(bool scanCanceled MEMBER scanCanceled)
  Q_PROPERTY(qint64 scanRemaining MEMBER scanRemaining)
  Q_PROPERTY(qint64 scanTotal MEMBER scanTotal)

 public:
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
