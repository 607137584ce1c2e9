// The classical-work guess: the titles of movements usually begin with the work they belong
// to ("Symphony No. 5: I. Allegro"), so runs of titles sharing a long beginning are proposed
// as one work, named by that beginning.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace sorvella {

struct WorkGuess {
  QList<int> indexes;  // ascending positions in the list of titles
  QString prefix;      // the proposed work

  bool operator==(const WorkGuess&) const = default;
};

// The longest common beginning of the two texts, compared by UTF-16 code units.
QString longestSharedPrefix(const QString& a, const QString& b);

// The groups of the titles, in order of their first index. Every later title of a group is
// compared with the group's first one; a group needs a shared beginning of more than four
// code units, else its first title stands alone with its whole title as the work. The last
// title gets no guess of its own when the group before it did not take it.
QList<WorkGuess> guessWorkPrefix(const QStringList& titles);

}  // namespace sorvella
