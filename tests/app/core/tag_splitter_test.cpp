#include <gtest/gtest.h>

#include "core/tag_splitter.h"
#include "providers/app_state_persistence.h"

using namespace sorvella;

namespace {
QStringList split(const QString& characters, const QString& value) {
  return TagSplitter(characters).parts(value);
}
}  // namespace

TEST(TagSplitter, DefaultCharactersSplitAtTheirSeparatorsAndLineBreaks) {
  const QString d = kDefaultSplitCharacters;
  struct Case {
    QString value;
    QStringList parts;
  };
  const std::vector<Case> cases = {
      {"Alice & Bob ;Carol", {"Alice", "Bob", "Carol"}},
      {"A,,B", {"A", "B"}},
      {" , ", {}},
      {"  Solo  ", {"Solo"}},
      {"AC/DC", {"AC", "DC"}},
      {"One\nTwo\r\nThree", {"One", "Two", "Three"}},
      {"back\\slash", {"back\\slash"}},  // a backslash alone is no separator
      {"r and n", {"r and n"}},          // nor the letters of the escapes
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(d, c.value), c.parts) << c.value.toStdString();
}

TEST(TagSplitter, BlankOrMissingCharactersDoNotSplit) {
  for (const QString& chars : {QString(), QString(""), QString("   ")}) {
    EXPECT_FALSE(TagSplitter(chars).splits());
    EXPECT_EQ(split(chars, " A, B "), QStringList{"A, B"});
  }
}

// Characters typed on the settings page used to go into a bracket expression unescaped, so a
// stray backslash, "]" or "^" made the catalogue fail to load; each character now stands for
// itself.
TEST(TagSplitter, EveryStoredTextIsAValidSetOfCharacters) {
  struct Case {
    QString characters;
    QString value;
    QStringList parts;
  };
  const std::vector<Case> cases = {
      {"\\", "a\\b", {"a", "b"}},
      {"]", "a]b", {"a", "b"}},
      {"[", "a[b", {"a", "b"}},
      {"^", "a^b,c", {"a", "b,c"}},
      {"z-a", "x-y", {"x", "y"}},       // no range: '-' is a character of its own
      {"z-a", "mbz", {"mb"}},           // 'z' splits, letters between 'a' and 'z' do not
      {"\\d", "a1b\\c", {"a1b", "c"}},  // not a digit class
      {"\\r", "a\rb", {"a", "b"}},
      {"\\", "trailing\\", {"trailing"}},
      {"()*+?.|{}$", "a(b)c*d", {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split(c.characters, c.value), c.parts)
        << c.characters.toStdString() << " / " << c.value.toStdString();
  }
}

TEST(TagSplitter, WhiteSpaceAroundSeparatorsGoesWithThemAndMayBeASeparatorItself) {
  EXPECT_EQ(split(" ; ", "a  b"), (QStringList{"a", "b"}));
  EXPECT_EQ(split(" ", "a  b"), QStringList{"a  b"});  // blank: no splitting at all
  EXPECT_EQ(split(";", "a \t; \u00a0b"), (QStringList{"a", "b"}));
  EXPECT_EQ(split(";", "a  b"), QStringList{"a  b"});
  // Characters outside the basic plane are whole characters of the set.
  EXPECT_EQ(split(QString::fromUtf8("\xF0\x9F\x8E\xB5"), QString::fromUtf8("x\xF0\x9F\x8E\xB5y")),
            (QStringList{"x", "y"}));
}

// The standard single-character escapes, read as a bracket expression reads them; "\t" used
// to split at the letter t.
TEST(TagSplitter, EscapesStandForTheirCharacters) {
  struct Case {
    QString characters;
    QString value;
    QStringList parts;
  };
  const std::vector<Case> cases = {
      {",;\\t",
       "Björn Lindqvist\tSeeborgs Symfoniker, The Waves",
       {"Björn Lindqvist", "Seeborgs Symfoniker", "The Waves"}},
      {"\\\\", "a\\b", {"a", "b"}},
      {"\\,", "a,b\\c", {"a", "b\\c"}},  // an escaped punctuation character alone
      {"\\-", "a-b", {"a", "b"}},
      {"\\]", "a]b", {"a", "b"}},
      {"\\f\\v", "a\fb\vc", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split(c.characters, c.value), c.parts)
        << c.characters.toStdString() << " / " << c.value.toStdString();
  }
}

// The settings refuse every text a bracket expression would read otherwise than as its
// characters, so none is stored that silently means something else.
TEST(TagSplitter, TextsThatAreNoPlainSetAreRefused) {
  const struct {
    const char* characters;
    bool valid;
  } cases[] = {
      {",/>&;\\r\\n", true},  {",;\\t", true},    {"\\\\", true},
      {"\\]\\^\\-\\[", true}, {"-,;", true},      {",;-", true},
      {",^", true},           {"[", true},        {"", true},
      {"   ", true},          {"\\d", false},     {"\\w", false},
      {"\\x41", false},       {"\\u00e9", false}, {"\\", false},
      {",\\", false},         {"]", false},       {",]", false},
      {"^,", false},          {"a-z", false},     {"; - ,", false},
      {"\\é", false},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.characters);
    const std::optional<QString> problem = TagSplitter::problemWith(text);
    EXPECT_EQ(!problem.has_value(), c.valid) << c.characters;
    if (problem) {
      EXPECT_FALSE(problem->isEmpty()) << c.characters;
    }
  }
  EXPECT_EQ(*TagSplitter::problemWith("\\d"),
            QString::fromUtf8("“\\d” is not a character Sorvella can split at. Use \\t, \\r, "
                              "\\n, \\\\ or a backslash before a punctuation character."));
}
