/*
 * Tests the mapping from an editable TagField to everything built from it: the text shown for a
 * track, the database columns to write, the field sent to the native library, the label and the
 * input rules. The same field and text feed two paths, trackCompanionForValue for the database and
 * updateFieldForValue for the file. The path field is the exception in both and gives nothing to
 * write. Several tests loop over allTagFields(), so a newly added field is checked there as well.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QRegularExpression>

#include "state/tag_field.h"

namespace sorvella {
namespace {

using platform::ColumnValue;

// Disc number and album artist stay unset, so that the missing case can be shown too.
Track sampleTrack() {
  Track t;
  t.path = "/music/a.flac";
  t.title = "Title";
  t.movementNumber = 2;
  t.movementNumberTotal = 5;
  t.year = 1987;
  t.trackNumber = -3;
  t.rating = 204;
  return t;
}

TEST(TagFieldTest, TagValueShowsTheTracksValueAsText) {
  const Track t = sampleTrack();
  EXPECT_EQ(tagValue(TagField::movementNumberTotal, t), "5");
  EXPECT_EQ(tagValue(TagField::discNumber, t), std::nullopt);
  EXPECT_EQ(tagValue(TagField::year, t), "1987");
  EXPECT_EQ(tagValue(TagField::trackNumber, t), "-3");
  EXPECT_EQ(tagValue(TagField::rating, t), "204");
  EXPECT_EQ(tagValue(TagField::path, t), "/music/a.flac");
  EXPECT_EQ(tagValue(TagField::albumArtist, t), std::nullopt);
  EXPECT_EQ(tagValue(TagField::title, t), "Title");
}

// One edit and the columns it should write. A default companion means that no column besides the
// path is touched.
struct CompanionCase {
  TagField field;
  std::optional<QString> value;
  TracksCompanion expected;  // besides the path
};

TracksCompanion withPath(TracksCompanion c) {
  c.path = QString("stored/a.flac");
  return c;
}

// A column can be left out, set to null or given a value. Empty text is stored as empty text in a
// text field, but sets a number field to null. Text that is not a whole 64-bit number leaves the
// number column out: "IV", " 1987" with its leading space, and twenty nines, which overflow. A
// sign is accepted, so "+2" gives 2.
TEST(TagFieldTest, TheCompanionHoldsThePathAndAtMostTheFieldsColumn) {
  const std::vector<CompanionCase> cases = {
      {TagField::title, QString(""),
       [] {
         TracksCompanion c;
         c.title = QString("");
         return c;
       }()},
      {TagField::albumArtist, QString("AA"),
       [] {
         TracksCompanion c;
         c.albumArtist = QString("AA");
         return c;
       }()},
      {TagField::title, std::nullopt, {}},
      // A cleared number clears the column as it clears the file.
      {TagField::year, QString(""),
       [] {
         TracksCompanion c;
         // An explicit null, which overwrites the stored value. A column that is merely left out
         // would keep it.
         c.year = platform::ColumnValue<qint64>::null();
         return c;
       }()},
      {TagField::flagCompilation, std::nullopt,
       [] {
         TracksCompanion c;
         c.flagCompilation = platform::ColumnValue<qint64>::null();
         return c;
       }()},
      {TagField::movementNumber, QString("IV"), {}},
      {TagField::year, QString(" 1987"), {}},
      {TagField::year, QString("99999999999999999999"), {}},
      // Every 64-bit integer is a number, the lowest too.
      {TagField::year, QString("-9223372036854775808"),
       [] {
         TracksCompanion c;
         // Taken from numeric_limits because -9223372036854775808 cannot be written as a literal:
         // the digits without the sign already exceed the 64-bit range.
         c.year = std::numeric_limits<qint64>::lowest();
         return c;
       }()},
      {TagField::year, QString("1987"),
       [] {
         TracksCompanion c;
         c.year = 1987;
         return c;
       }()},
      {TagField::discNumber, QString("+2"),
       [] {
         TracksCompanion c;
         c.discNumber = 2;
         return c;
       }()},
      {TagField::trackNumber, QString("-1"),
       [] {
         TracksCompanion c;
         c.trackNumber = -1;
         return c;
       }()},
      {TagField::flagCompilation, QString("1"),
       [] {
         TracksCompanion c;
         c.flagCompilation = 1;
         return c;
       }()},
      {TagField::rating, QString("255"),
       [] {
         TracksCompanion c;
         c.rating = 255;
         return c;
       }()},
      {TagField::movementNumberTotal, QString("5"),
       [] {
         TracksCompanion c;
         c.movementNumberTotal = 5;
         return c;
       }()},
      {TagField::lyrics, QString("la\nla"),
       [] {
         TracksCompanion c;
         c.lyrics = QString("la\nla");
         return c;
       }()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trackCompanionForValue(c.field, "stored/a.flac", c.value), withPath(c.expected))
        << tagFieldName(c.field).toStdString() << " " << c.value.value_or("null").toStdString();
  }
  // No companion at all for the path, not even one that holds only the path.
  EXPECT_EQ(trackCompanionForValue(TagField::path, "stored/a.flac", QString("/new")), std::nullopt);
}

TEST(TagFieldTest, EveryOtherFieldWritesItsOwnColumn) {
  for (TagField field : allTagFields()) {
    if (field == TagField::path) continue;
    // "7" is valid both as text and as a number, so one value serves for each kind of field.
    const auto c = trackCompanionForValue(field, "p", QString("7"));
    ASSERT_TRUE(c.has_value());
    const QString columns = c->toString();
    // Exactly two columns present: the path and one more.
    EXPECT_EQ(columns.count("Value("), 2) << columns.toStdString();
  }
}

// Number fields turn empty or unreadable text into a field without a value, whereas text fields
// carry empty text as it is.
TEST(TagFieldTest, TheNativeFieldCarriesTheTextOrItsNumber) {
  EXPECT_EQ(updateFieldForValue(TagField::year, ""), Field::year(std::nullopt));
  EXPECT_EQ(updateFieldForValue(TagField::discNumber, "2"), Field::diskNumber(2));
  EXPECT_EQ(updateFieldForValue(TagField::discNumberTotal, "x"),
            Field::diskNumberTotal(std::nullopt));
  EXPECT_EQ(updateFieldForValue(TagField::flagCompilation, "1"), Field::flagCompilation(1));
  EXPECT_EQ(updateFieldForValue(TagField::title, ""), Field::title(QString("")));
  EXPECT_EQ(updateFieldForValue(TagField::movement, "I. Allegro"),
            Field::movement(QString("I. Allegro")));
  EXPECT_EQ(updateFieldForValue(TagField::year, "-1"), Field::year(-1));  // refused when sent
  EXPECT_EQ(updateFieldForValue(TagField::path, "/x"), std::nullopt);
  for (TagField field : allTagFields()) {
    if (field == TagField::path) continue;
    const auto f = updateFieldForValue(field, "1");
    ASSERT_TRUE(f.has_value());
    QString expected = tagFieldName(field);
    // The native names are spelled with a k: discNumberTotal becomes diskNumberTotal.
    expected.replace("disc", "disk");
    EXPECT_EQ(Field::variantName(f->variant()), expected);
  }
}

TEST(TagFieldTest, LabelsAreTheNamesInTitleCase) {
  EXPECT_EQ(labelText(TagField::flagCompilation), "compilation");
  // Matches the empty spot before a capital, so splitting loses no letter: movementNumberTotal
  // gives movement, Number, Total.
  static const QRegularExpression wordStart("(?=[A-Z])");
  for (TagField field : allTagFields()) {
    // The one label that does not follow from the name, checked above.
    if (field == TagField::flagCompilation) continue;
    QStringList words = tagFieldName(field).split(wordStart, Qt::SkipEmptyParts);
    for (auto& w : words) w[0] = w[0].toUpper();
    EXPECT_EQ(labelText(field), words.join(' '));
  }
  EXPECT_EQ(labelText(TagField::movementNumberTotal), "Movement Number Total");
}

TEST(TagFieldTest, InputRulesAndCompletions) {
  const std::set<TagField> digitsOnly = {TagField::discNumber, TagField::discNumberTotal,
                                         TagField::trackNumber, TagField::trackNumberTotal,
                                         TagField::year};
  const std::set<TagField> completions = {
      TagField::album,    TagField::albumArtist, TagField::artist,
      TagField::composer, TagField::genre,       TagField::label,
      TagField::lyrics,   TagField::performer,   TagField::title};
  // Pins the number of fields, so adding one fails here until the sets above have been considered
  // for it.
  ASSERT_EQ(allTagFields().size(), 22u);
  for (TagField field : allTagFields()) {
    const auto formatters = inputFormatters(field);
    if (digitsOnly.count(field)) {
      ASSERT_TRUE(formatters.has_value());
      // Exactly one formatter, and only for these five fields. The movement numbers and the rating
      // get none, although they hold numbers.
      EXPECT_EQ(*formatters, std::vector<InputFormatter>{InputFormatter::digitsOnly});
    } else {
      EXPECT_FALSE(formatters.has_value()) << tagFieldName(field).toStdString();
    }
    EXPECT_EQ(shouldAutocomplete(field), completions.count(field) == 1)
        << tagFieldName(field).toStdString();
  }
  // Only the digits 0 to 9 pass. The Arabic-Indic three is a digit in Unicode but is dropped like
  // the letter, the hyphen and the space.
  EXPECT_EQ(applyInputFormatter(InputFormatter::digitsOnly, QString::fromUtf8("1a9-8 ٣7")), "1987");
}

}  // namespace
}  // namespace sorvella
