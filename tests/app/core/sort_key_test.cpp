/*
 * Runs a table of titles and names through accentInsensitiveSortValue and compares each resulting
 * key exactly, so every rule of the sort order is pinned by at least one row.
 */
#include <gtest/gtest.h>

#include "core/sort_key.h"

using namespace sorvella;

TEST(AccentInsensitiveSortValue, LowerCasesDropsOneLeadingTheAndFoldsAccents) {
  struct Case {
    QString text;
    QString key;
  };
  // A leading "The" goes only with white space and more text behind it, and only once: "The The"
  // leaves "the", "Them" and "Theatre" are ordinary words, and a lone "The" stays. A letter may
  // fold to two, as "ß" does to "ss", so a key can be longer than its text.
  const std::vector<Case> cases = {
      {"The Beatles", "beatles"},
      {"The  Who", "who"},
      {"The\tCure", "cure"},
      {"Theatre of Tragedy", "theatre of tragedy"},
      {"Them", "them"},
      {"The", "the"},
      {"The The", "the"},
      {"THE BAND", "band"},
      {QString::fromUtf8("Théâtre"), "theatre"},
      {QString::fromUtf8("Ólafur Arnalds"), "olafur arnalds"},
      {QString::fromUtf8("Ærøskøbing"), "aeroskobing"},
      {QString::fromUtf8("Œuvre"), "oeuvre"},
      {QString::fromUtf8("Łódź"), "lodz"},
      {QString::fromUtf8("Straße"), "strasse"},
      {QString::fromUtf8("ｆｕｌｌ"), "full"},                       // full-width letters
      {QString::fromUtf8("ⓐⓑ"), "ab"},                               // circled letters
      {QString::fromUtf8("ﬁne ĳs"), "fine ijs"},                     // ligatures
      {QString::fromUtf8("e\xCC\x81"), "e"},                         // a combining mark on its own
      {QString::fromUtf8("Björk ½"), QString::fromUtf8("bjork ½")},  // other characters stay
      {QString::fromUtf8("Αθήνα"), QString::fromUtf8("αθήνα")},      // Greek is not Latin
      {QString::fromUtf8("Ⅻ"), QString::fromUtf8("ⅻ")},              // nor a Roman numeral
      {QString::fromUtf8("The Beatles ²"), QString::fromUtf8("beatles ²")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(accentInsensitiveSortValue(c.text), c.key) << c.text.toStdString();
}
