// A track's file: where it lies, its album's identity, and reading a listed file into a new
// catalogue row. This is the one place where tag data read from a file becomes catalogue data.
#pragma once

#include <exception>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "db/tables/tracks_table.h"
#include "db/track_scan_result.h"
#include "src/bridge/api/tag_bridge_api.h"
#include "src/bridge/api/tagging_records.h"
#include "state/album_key.h"
#include "state/listed_file.h"
#include "state/located_media.h"

namespace sorvella {

class TrackIO {
 public:
  TrackIO() = delete;

  // The key of every lookup of the track's file or art: its location and stored path.
  static LocatedMedia media(const Track& track);
  // The album title and the grouping artist, both lower-cased; the artist is empty for a
  // compilation, and with `groupByAlbumArtist` the album artist when there is one (an empty
  // one included), else the artist.
  static AlbumKey toAlbumKey(const Track& track, bool groupByAlbumArtist);

  // Reads the listed file through the native tagging library. Never fails: a file the library
  // cannot read gives an error result silently, any failure gives one with an error log line.
  static QCoro::Task<TrackScanResult> loadFromListedFile(ListedFile file);

  // loadFromListedFile in two halves, so that many reads can be turned into rows off the UI
  // thread. The read never fails: a failure of the native call is kept in the answer.
  using TagAnswer = TagReadOutcome;
  static QCoro::Task<TagAnswer> readListedFile(ListedFile file);
  // readListedFile of each file at once, the answers in the files' order.
  static QCoro::Task<std::vector<TagAnswer>> readListedFiles(const QList<ListedFile>& files);
  // The result of that answer; pure, for any thread. A failure to log (the call's, or that of
  // making the row) is put in `failure`, to be logged with logFailure.
  static TrackScanResult resultOf(const ListedFile& file, const TagAnswer& answer,
                                  std::exception_ptr& failure);
  static void logFailure(const ListedFile& file, std::exception_ptr failure);

  // The new row for what was read from `absolutePath`, listed as `media`; throws when the
  // path has no extension or the modification time is out of range.
  static TracksCompanion companionFor(const TagReadResponse& read, const QString& absolutePath,
                                      const LocatedMedia& media);
};

}  // namespace sorvella
