/*
 * Walks the failures of a write once, logging each and keeping the first few names, then composes
 * one sentence from the counts and those names.
 */
#include "providers/file_write_failures.h"

#include <QFileInfo>
#include <QStringList>

#include "core/log.h"

namespace sorvella {
namespace {

constexpr qsizetype kNamedFiles = 5;

}  // namespace

QString fileWriteFailureMessage(const QString& action, const WriteOutcome& outcome,
                                qsizetype total) {
  if (outcome) return {};
  const auto failed = qsizetype(outcome.failures.size());
  QStringList named;
  for (const FileWriteFailure& failure : outcome.failures) {
    qCCritical(lcTagging).noquote()
        << QStringLiteral("Could not %1 %2: %3").arg(action, failure.path, failure.reason);
    if (named.size() < kNamedFiles) {
      named << QStringLiteral("%1 (%2)").arg(QFileInfo(failure.path).fileName(), failure.reason);
    }
  }
  // A total smaller than the number of failures is raised to it, so the text cannot read "3 of 2
  // files". The file names go in last, so a "%1" inside one stays as it is.
  QString message =
      QStringLiteral("Could not %1 %2 of %3 %4: %5")
          .arg(action)
          .arg(failed)
          .arg(std::max(total, failed))
          .arg(std::max(total, failed) == 1 ? QStringLiteral("file") : QStringLiteral("files"))
          .arg(named.join(QStringLiteral(", ")));
  // With seven failures, five are named and " and 2 more" follows.
  if (failed > kNamedFiles) message += QStringLiteral(" and %1 more").arg(failed - kNamedFiles);
  return message + QLatin1Char('.');
}

}  // namespace sorvella
