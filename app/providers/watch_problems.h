// The folders that are not watched for changes now, each with why: changes there reach the
// catalogue only at the next scan, so the user is told. The file-watch shell reports them as
// its watchers find them; the library screen shows them with the scan's errors.
#pragma once

#include <QList>
#include <QString>

#include "platform/reactive/reactive.h"

namespace sorvella {

struct WatchProblem {
  QString root;    // the library folder whose watcher found it
  QString path;    // the folder not watched: the library folder itself or one below it
  QString reason;  // why, in words for the user

  bool operator==(const WatchProblem&) const = default;
  // "<path> is not watched for changes: <reason>"
  QString text() const;
};

class WatchProblems : public platform::Notifier<QList<WatchProblem>> {
 public:
  QList<WatchProblem> build(platform::Ref&) override { return {}; }
  // Adds a problem, logged at error level; the same path again takes the newer reason.
  void report(const WatchProblem& problem);
  // The library folder is watched again from scratch: what its old watcher found is over.
  void clearRoot(const QString& root);
  // Keeps only the problems of these library folders (the others left the list).
  void keepRoots(const QStringList& roots);
};

inline const auto watchProblemsProvider =
    platform::NotifierProvider<WatchProblems>::keepAlive("watchProblemsProvider");

}  // namespace sorvella
