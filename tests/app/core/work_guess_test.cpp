/*
 * Feeds lists of track titles to guessWorkPrefix and compares the guessed groups, each made of
 * title indexes and the shared beginning with its separator cut off. longestSharedPrefix is
 * checked on its own as well. Table rows carry a name that is printed when one fails.
 */
#include "core/work_guess.h"

#include <gtest/gtest.h>

namespace sorvella {

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// WorkGuess. A failure then reads like {0 1 'Messe'}.
void PrintTo(const WorkGuess& g, std::ostream* os) {
  *os << "{";
  for (int i : g.indexes) *os << i << " ";
  *os << "'" << g.prefix.toStdString() << "'}";
}

namespace {

struct GuessCase {
  const char* name;
  QStringList titles;
  QList<WorkGuess> groups;
};

TEST(WorkGuessTest, TitlesSharingALongBeginningFormAWork) {
  const QString sym = "Symphony No. 5 in C minor, Op. 67: ";
  // "Messe: Kyrie" and "Messe: Gloria" share "Messe: ", which is cut to the five characters of
  // "Messe" and passes. "Mass" has four and fails, so its first title stands alone.
  const std::vector<GuessCase> cases = {
      {"four movements of one symphony",
       {sym + "I. Allegro con brio", sym + "II. Andante con moto", sym + "III. Scherzo. Allegro",
        sym + "IV. Allegro"},
       {{{0, 1, 2, 3}, "Symphony No. 5 in C minor, Op. 67"}}},
      {"a dash before the movement",
       {"Cello Suite No. 1 in G major - I. Prelude",
        "Cello Suite No. 1 in G major - II. Allemande"},
       {{{0, 1}, "Cello Suite No. 1 in G major"}}},
      {"a short shared beginning: the first alone, the last without a guess",
       {"Ave Maria", "Ave Verum"},
       {{{0}, "Ave Maria"}}},
      {"five characters after cutting make a work",
       {"Messe: Kyrie", "Messe: Gloria"},
       {{{0, 1}, "Messe"}}},
      {"four do not", {"Mass: Kyrie", "Mass: Gloria"}, {{{0}, "Mass: Kyrie"}}},
      {"a separator with nothing after it is only trimmed",
       {"Sonata -", "Sonata -"},
       {{{0, 1}, "Sonata -"}}},
      {"two works one after the other",
       {"Sonata No. 1: I. Allegro", "Sonata No. 1: II. Adagio", "Partita No. 2: I. Allemande",
        "Partita No. 2: II. Courante", "Encore"},
       {{{0, 1}, "Sonata No. 1"}, {{2, 3}, "Partita No. 2"}}},
      {"later titles are compared with the first of the group",
       {"Quartet Op. 18: I", "Quartet Op. 18: II", "Quartet Op. 1: III", "Quartet Op. 1: IV"},
       {{{0, 1}, "Quartet Op. 18"}, {{2, 3}, "Quartet Op. 1"}}},
      {"one title", {"Alone"}, {}},
      {"no titles", {}, {}},
  };
  for (const GuessCase& c : cases) {
    // Indexes refer to the full title list, and a title may be in no group: "Encore", index 4,
    // appears nowhere.
    EXPECT_EQ(guessWorkPrefix(c.titles), c.groups) << c.name;
  }
}

TEST(WorkGuessTest, TheSharedPrefixIsCountedInUtf16Units) {
  EXPECT_EQ(longestSharedPrefix("abc", "abd"), "ab");
  // When one text is the beginning of the other, the shorter one is the whole answer.
  EXPECT_EQ(longestSharedPrefix("abc", "ab"), "ab");
  EXPECT_EQ(longestSharedPrefix("", "x"), "");
  // A surrogate pair that differs only in its low half keeps the common high half.
  EXPECT_EQ(longestSharedPrefix(QString::fromUtf8("x\U0001F600"), QString::fromUtf8("x\U0001F601"))
                .size(),
            2);
}

}  // namespace
}  // namespace sorvella
