/*
 * Proposes works in one walk over the titles: the first two titles of a group set its shared
 * beginning, and further titles join while they give exactly the same one with the first.
 */
#include "core/work_guess.h"

#include <QRegularExpression>

namespace sorvella {
namespace {

// The shared beginning without the movement part after the last ":" or "-" and without
// surrounding blanks.
QString sharedBeginning(const QString& a, const QString& b) {
  static const QRegularExpression movement(QStringLiteral("[:\\-][^:\\-]+\\z"));
  QString p = longestSharedPrefix(a, b);
  // "Symphony No. 5: I. Allegro" and "Symphony No. 5: II. Andante" share "Symphony No. 5: I";
  // cutting ": I" leaves the work.
  p.replace(movement, QString());
  return p.trimmed();
}

}  // namespace

QString longestSharedPrefix(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  qsizetype i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return a.left(i);
}

QList<WorkGuess> guessWorkPrefix(const QStringList& titles) {
  QList<WorkGuess> result;
  const int n = int(titles.size());
  int j = 0;
  while (j < n - 1) {
    WorkGuess guess;
    guess.indexes << j;
    QString p = sharedBeginning(titles[j], titles[j + 1]);
    int i = j + 1;
    while (p.size() > 4 && i < n) {
      if (sharedBeginning(titles[j], titles[i]) != p) break;
      guess.indexes << i;
      ++i;
    }
    // The loop took no second title, so the shared beginning was too short to name a work.
    if (guess.indexes.size() == 1) p = titles[j];
    guess.prefix = p;
    result << guess;
    j = i;
  }
  return result;
}

}  // namespace sorvella
