// What the tracks-table view shows of a column and of a track in it.
#pragma once

#include <QString>

#include "db/tables/tracks_table.h"
#include "providers/tracks_table/tracks_table_configuration.h"

namespace sorvella {

class TracksTableCells {
 public:
  TracksTableCells() = delete;
  // The lower-case label word ("disc", "#", "sample rate").
  static QString label(TrackTableColumn column);
  // Every word's first letter upper-cased ("Sample Rate").
  static QString headerLabel(TrackTableColumn column);
  // Only the first letter upper-cased ("Sample rate").
  static QString chooserLabel(TrackTableColumn column);
  // Cells of format, bitrate and duration line up at the end.
  static bool alignsEnd(TrackTableColumn column);
  // The cell text; empty where the track has no value (the view shows a dash).
  static QString text(const Track& track, TrackTableColumn column);
  // The modification time as the default locale writes a medium date and a short time.
  static QString dateText(const QDateTime& time);
};

}  // namespace sorvella
