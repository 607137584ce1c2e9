// The file browser's providers: the root folders (one per library folder) and, per folder, the
// notifier of what the folder holds, with the commands that play from it and delete from it.
//
// Listing runs on a worker thread. A folder's audio files are matched to catalogue tracks by
// their stored path through one hash of the catalogue's paths. Symbolic links are never
// followed by the commands that reach below a folder: playing a folder recursively skips them
// (a link loop cannot trap the walk), and deleting a link removes the link, never what it
// points at.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "db/tables/tracks_table.h"
#include "platform/reactive/reactive.h"
#include "state/tracks_state.h"

namespace sorvella {

// One listed entry of a folder: a folder or a file.
struct FileBrowserEntry {
  QString path;
  bool isFolder = false;

  QString baseName() const;
  bool operator==(const FileBrowserEntry&) const = default;
  QString toString() const;
};

struct FileBrowserState {
  QList<FileBrowserEntry> files;  // as listed
  QString filter;                 // "" when none
  QString path;                   // the folder itself

  // Every entry when the filter is empty; else those whose lower-cased base name holds the
  // lower-cased filter, in listing order.
  QList<FileBrowserEntry> filteredFiles() const;
  // The folder is the documents directory.
  bool pathIsRoot() const;

  bool operator==(const FileBrowserState&) const = default;
  QString toString() const;
};

namespace file_browser {

// The folder's direct entries that are folders, supported audio files or images, sorted by full
// path in plain character order. Blocking; fails when the folder cannot be read.
QList<FileBrowserEntry> listFiles(const QString& folder);
// Every plain file below the folder, links neither followed nor listed. Blocking.
QStringList listFilesBelow(const QString& folder);
// For each path, the first catalogue track stored at it (as external media), files without one
// dropped, sorted by stored path.
std::vector<Track> mapFilesToTracks(const QStringList& paths, const TrackMap& tracks);
// Removes the file, the link, or the folder with everything below it; links below are removed
// as links. Blocking; fails (nothing more removed) when an entry cannot be removed.
void removeEntity(const QString& path);

}  // namespace file_browser

namespace file_browser_provider {

class FileBrowserNotifier : public platform::AsyncNotifier<FileBrowserState> {
 public:
  explicit FileBrowserNotifier(QString folder);
  ~FileBrowserNotifier() override;

  // Lists the folder; every new catalogue lists it again and replaces the files, keeping the
  // filter.
  QCoro::Task<FileBrowserState> build(platform::Ref& ref) override;

  void updateFilter(const QString& text);
  // A file: playFromFile; a folder: playDirectory.
  QCoro::Task<void> playEntity(FileBrowserEntry entity, bool shuffle = false);
  // The first 100 catalogue tracks below the folder by path, or 100 random ones of them.
  QCoro::Task<void> playDirectory(QString folder, bool shuffle);
  // The audio files of the filtered list from that file on, those with catalogue tracks.
  QCoro::Task<void> playFromFile(QString file);
  // Deletes from disk, lists the folder again (the filter stays), then starts a quick scan.
  QCoro::Task<void> deleteEntity(FileBrowserEntry entity);

  static constexpr int kFolderPlayLimit = 100;

 private:
  QCoro::Task<void> relist();

  QString folder_;
  platform::ProviderContainer* container_ = nullptr;
  // Dropped with the notifier, so listings that finish later know to do nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace file_browser_provider

inline const auto fileBrowserProvider =
    platform::AsyncNotifierProviderFamily<file_browser_provider::FileBrowserNotifier,
                                          QString>::autoDispose("fileBrowserProvider");

namespace file_browser {
// The root folders: the library folders' paths, in the locations' order; rebuilt when they change.
QCoro::Task<QStringList> buildRoots(platform::Ref& ref);
}  // namespace file_browser

inline const auto fileBrowserRootsProvider = platform::FutureProvider<QStringList>::autoDispose(
    "fileBrowserRootsProvider", [](platform::Ref& ref) { return file_browser::buildRoots(ref); });

}  // namespace sorvella
