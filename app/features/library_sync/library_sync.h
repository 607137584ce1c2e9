// `LibrarySync`, the notifier of `librarySyncProvider`: copies a library from the companion sync
// app into the documents folder Sorvella owns (the sync target). "Prepare" compares the
// companion's list with the local files, "Sync" removes the local files no remote entry names
// and downloads what is missing or out of date, ten at a time, and a quick scan ends every sync.
//
// The companion is outside input (see companion_client.h). Besides what the client checks:
// - every local path is the sync target joined with a remote path that is relative and climbs
//   nowhere, and lies inside the sync target once links are resolved; anything else counts as a
//   failed download and writes nothing;
// - a file that is out of date is replaced by its download (renamed over it), never deleted
//   first, so a failed download keeps it;
// - only local files of the kinds the remote list keeps are compared, so the local PNG images
//   in the sync target stay; nor is a hidden file, or one in a hidden folder, that no remote
//   entry names: it belongs to another program, like the hidden folders below;
// - removing emptied folders removes hidden plain files (".DS_Store") with them, never a
//   hidden folder: a folder that holds one stays, with its content.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/library_sync/companion_client.h"
#include "platform/reactive/reactive.h"
#include "state/library_sync_state.h"
#include "state/listed_file.h"

namespace sorvella {

namespace library_sync {

// Whether the remote list keeps a path: its extension (from the last ".", exactly) is one of the
// audio codecs' or ".jpg" or ".jpeg".
bool acceptsPath(const QString& path);
// The list as the comparison takes it: the accepted entries, each time cut to whole seconds,
// newest first (entries of one time keep their order).
QList<LibrarySyncFile> readRemoteList(QList<LibrarySyncFile> files);
// Makes the sync target with its missing parents; none when it is there, else the message
// that says which folder could not be made and why.
std::optional<QString> makeTarget(const QString& target);

struct Comparison {
  QList<LibrarySyncFile> toSync;  // in the remote list's order
  QList<ListedFile> toDelete;     // in listing order
};
// Local files inside `target` of accepted kinds are out of date (to delete) when no remote entry
// has their relative path, or when they are older (in whole seconds) or of another size; the
// remote entries they match are in sync; the rest are to download.
// Why `files` cannot be downloaded into `target` (their listed sizes exceed its free space), in
// the user's words; nothing when they fit.
std::optional<QString> lackOfSpace(const QString& target, const QList<LibrarySyncFile>& files);

Comparison compare(const QList<ListedFile>& local, const QList<LibrarySyncFile>& remote,
                   const QString& target);

// `target` joined with `remotePath`, or none when the remote path is empty, absolute, holds a
// NUL or climbs out with "..".
std::optional<QString> localPathFor(const QString& target, const QString& remotePath);
// Whether `path`, with every link of its existing part resolved, lies inside `target` (a path
// ending in a dangling link does not).
bool insideAfterLinks(const QString& target, const QString& path);
// Depth first below `target` (links not followed, hidden folders neither entered nor removed):
// a folder that then holds nothing but hidden plain files goes with them. `target` stays.
void removeEmptyFolders(const QString& target);

}  // namespace library_sync

class LibrarySync : public platform::Notifier<LibrarySyncState> {
 public:
  static constexpr int kBatch = 10;

  LibrarySync();
  ~LibrarySync() override;

  // The stored sync host; built anew whenever it changes.
  LibrarySyncState build(platform::Ref& ref) override;

  void setHost(const QString& host);
  // "Prepare": the remote list and the local files compared.
  QCoro::Task<void> listFiles();
  // "Sync": returns once the deletions are done and the downloads have started.
  QCoro::Task<void> startSync();
  // Ends the requests in flight and empties the lists.
  void cancel();

  // The running download loop, for callers that wait for its end.
  QCoro::Task<void> downloadLoop();

 private:
  void update(const std::function<void(LibrarySyncState&)>& change);
  CompanionClient& client();
  QCoro::Task<void> findOrphans(QList<LibrarySyncFile> remote);
  // One pass; false when the loop is to end.
  QCoro::Task<bool> pass();
  QCoro::Task<void> process(LibrarySyncFile file);
  void removeFromSync(const LibrarySyncFile& file);

  platform::ProviderContainer* container_ = nullptr;
  std::unique_ptr<CompanionClient> client_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

inline const auto librarySyncProvider =
    platform::NotifierProvider<LibrarySync>::keepAlive("librarySyncProvider");

// How long a companion request may receive nothing before it fails.
inline const auto librarySyncIdleTimeoutProvider = platform::Provider<int>::keepAlive(
    "librarySyncIdleTimeoutProvider", [](platform::Ref&) { return 30000; });

}  // namespace sorvella
