// The result of reading one audio file into a new catalogue row.
#pragma once

#include <QString>
#include <variant>

#include "db/tables/tracks_table.h"

namespace sorvella {

struct SuccessTrackScanResult {
  TracksCompanion companion;  // the new row built from the file's tag and audio properties
  bool operator==(const SuccessTrackScanResult&) const = default;
};

struct ErrorTrackScanResult {
  QString path;  // the absolute path of the file whose read failed
  bool operator==(const ErrorTrackScanResult&) const = default;
};

// Told apart by the alternative held: std::get_if<SuccessTrackScanResult>(&result).
using TrackScanResult = std::variant<SuccessTrackScanResult, ErrorTrackScanResult>;

}  // namespace sorvella
