// `FileListingService`: walks folders and yields one ListedFile per accepted file.
//
// Accepted are plain files whose name ends, letter case counting, in the extension of one of
// the scanned audio formats (".flac", ".m4a", ".mp3"), and with `includeImages` also ".jpg",
// ".jpeg" and ".png"; a file whose path holds ".Trash" anywhere is left out. Symbolic links below
// a root are never followed (a link loop cannot trap the walk) and nothing but plain files is
// listed.
//
// The walks run on pool threads, so a large library or a slow drive never stalls the UI
// thread. Within a root several folders are listed at once, yet the root's files reach the UI
// thread depth first, as a single walk would find them: a folder's files in the order the folder
// lists them, then each subfolder in that order with everything below it. They come in batches,
// the files of different roots interleaved in arrival order. Each file's status (modification
// time cut to whole seconds, in UTC; size) is read where it is found, as ListedFile::fromMedia
// would read it.
//
// A folder that cannot be listed does not end the listing: a root that does not exist when the
// listing starts, or a folder that cannot be opened (no permission, removed while the walk
// reached it), is told as a ListingFailure and the walk goes on with the rest. The caller can
// then tell "gone from disk" apart from "not looked at", so no file below such a folder is
// taken for deleted.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/media_location.h"
#include "state/listed_file.h"

namespace sorvella {

// A folder to list and the location every file found under it gets.
struct ListingRoot {
  QString directory;
  MediaLocation location = MediaLocation::external;
  bool operator==(const ListingRoot&) const = default;
};

// A folder whose content is unknown: a missing root or a folder that could not be opened.
struct ListingFailure {
  QString path;
  QString reason;
  bool operator==(const ListingFailure&) const = default;
};

// One delivery of a listing: files in listing order, and folders that could not be listed.
struct ListingBatch {
  QList<ListedFile> files;
  QList<ListingFailure> failures;
};

// The running listing of a set of roots, read batch by batch on the UI thread. Dropping it (or
// cancelling it) stops the walks at their next folder.
class FileListing {
 public:
  FileListing();
  ~FileListing();
  FileListing(FileListing&&) noexcept;
  FileListing& operator=(FileListing&&) noexcept;

  // The next batch, in arrival order; none once every walk has ended. Never fails.
  QCoro::Task<std::optional<ListingBatch>> next();
  // Everything still to come, in one batch.
  QCoro::Task<ListingBatch> collect();
  // The walks stop; batches already delivered still come, then the end.
  void cancel();

  struct Channel;

 private:
  friend class FileListingService;
  std::shared_ptr<Channel> channel_;
};

class FileListingService {
 public:
  FileListingService() = delete;

  // The listing of the library folders `libraryLocations`, in their order, each as an
  // `external` root.
  static FileListing listFilesForLibraryLocations(const QStringList& libraryLocations,
                                                  bool includeImages = false);
  // The listing of `roots`. Roots whose folder does not exist now are not walked; each is told
  // as a failure.
  static FileListing listFiles(QList<ListingRoot> roots, bool includeImages = false);

  // Whether a file name is accepted: its extension (from the last ".", dot included) is one of
  // the accepted ones, compared exactly.
  static bool acceptsName(const QString& name, bool includeImages);
  // Whether a listing would take this audio file: its name's extension, and no ".Trash" in its
  // path. Watched changes go by it too, so a file the watcher takes is one a scan keeps.
  static bool acceptsAudioFile(const QString& path);
};

namespace listing_testing {
// Called on the walking thread with each folder just before it is opened; tests use it to
// take a folder away in the middle of a walk. Empty turns it off.
void setBeforeOpenFolder(std::function<void(const QString& folder)> hook);
}  // namespace listing_testing

}  // namespace sorvella
