/*
 * Builds the text form of a scan's progress, with flags as true or false and counts in decimal.
 */
#include "state/scan_state.h"

#include "state/record_text.h"

namespace sorvella {

using namespace record_text;

QString ScanState::toString() const {
  QStringList paths;
  // Only the path of each failed file is shown; without errors the list prints as [].
  for (const auto& e : errors) paths << "ErrorTrackScanResult(path: " + e.path + ")";
  return record(
      "ScanState",
      {"isScanning: " + boolText(isScanning), "scanCanceled: " + boolText(scanCanceled),
       "scanMessage: " + scanMessage, "errors: [" + paths.join(QStringLiteral(", ")) + "]",
       "scanRemaining: " + QString::number(scanRemaining),
       "scanTotal: " + QString::number(scanTotal)});
}

}  // namespace sorvella
