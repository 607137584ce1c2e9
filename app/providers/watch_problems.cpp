/*
 * Each change edits a copy of the current list and publishes it through setState, and a call that
 * would alter nothing returns before publishing.
 */
#include "providers/watch_problems.h"

#include <QStringList>
#include <algorithm>

#include "core/log.h"

namespace sorvella {

QString WatchProblem::text() const {
  return QStringLiteral("%1 is not watched for changes: %2").arg(path, reason);
}

void WatchProblems::report(const WatchProblem& problem) {
  // Logged before the duplicate check, so an identical repeat is logged again though the state
  // stays as it was.
  qCCritical(lcWatch).noquote() << problem.text();
  QList<WatchProblem> next = state();
  // Root and path together are the key: one path reported under two roots keeps two entries.
  const auto same = std::find_if(next.begin(), next.end(), [&](const WatchProblem& known) {
    return known.root == problem.root && known.path == problem.path;
  });
  if (same != next.end()) {
    if (*same == problem) return;
    *same = problem;
  } else {
    next.push_back(problem);
  }
  setState(std::move(next));
}

void WatchProblems::clearRoot(const QString& root) {
  QList<WatchProblem> next = state();
  if (next.removeIf([&](const WatchProblem& p) { return p.root == root; }) == 0) return;
  setState(std::move(next));
}

void WatchProblems::keepRoots(const QStringList& roots) {
  QList<WatchProblem> next = state();
  // An empty `roots` drops every problem.
  if (next.removeIf([&](const WatchProblem& p) { return !roots.contains(p.root); }) == 0) return;
  setState(std::move(next));
}

}  // namespace sorvella
