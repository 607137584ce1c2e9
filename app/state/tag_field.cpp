/*
 * Describes the editable and displayed fields of a track in one table and answers questions about
 * a field from its row. A row ties a field to its name, label, reader, database column and file
 * tag. An edit takes two paths from the same text: trackCompanionForValue prepares the database
 * change and updateFieldForValue the change to the file's tag. Both give nothing for a field
 * without a tag, and both parse numbers with parseTagFieldNumber.
 */
#include "state/tag_field.h"

#include <QRegularExpression>
#include <array>

namespace sorvella {
namespace {

using Variant = quillon::TagMember;
// A pointer to a data member of TracksCompanion, so a table row can name the column to fill and
// one function can write to whichever it is.
template <typename T>
using Column = platform::ColumnValue<T> TracksCompanion::*;

// One row per field, in declaration order.
struct FieldRow {
  // Must match the row's position in the table, because lookups go by position and do not compare
  // this value.
  TagField field;
  const char* name;
  const char* label;
  // Decides which of the two column pointers is used; a tagged row must set the one for its kind,
  // since the other is null and is not checked.
  TagFieldKind kind;
  // Gives the track's value as text, or none when it is unset. The lambdas in the table capture
  // nothing, so they convert to plain function pointers.
  std::optional<QString> (*read)(const Track&);
  Column<QString> textColumn;   // text fields
  Column<qint64> numberColumn;  // number fields
  // The tag in the audio file. Only path has none, and that makes it read-only for the two edit
  // functions.
  std::optional<Variant> variant;
  // Independent of the kind: year has it, while rating, also a number, does not.
  bool digitsOnly;
  bool autocomplete;
};

// Type deduction does not see through the conversion to std::optional, so rows with a bare string
// name the type, as in asText<QString>(t.path).
template <typename T>
std::optional<QString> asText(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  // Chosen at compile time, because QString::number has no overload for a QString and the other
  // branch would not compile.
  if constexpr (std::is_same_v<T, QString>) {
    return *value;
  } else {
    return QString::number(*value);
  }
}
// Turns the compact optional into a std::optional and reuses the overload above, so both storage
// forms give the same text.
template <typename M>
requires CompactOptional<M>
std::optional<QString> asText(const M& value) {
  return asText(std::optional<typename M::value_type>(value));
}

// Names for the kind column of the table. The templates above have their own parameter T, which is
// unrelated.
constexpr auto T = TagFieldKind::text;
constexpr auto N = TagFieldKind::number;

// clang-format off
const std::array<FieldRow, 22> kRows = {{
  {TagField::path, "path", "Path", T, [](const Track& t) { return asText<QString>(t.path); }, nullptr, nullptr, std::nullopt, false, false},
  {TagField::album, "album", "Album", T, [](const Track& t) { return asText<QString>(t.album.text()); }, &TracksCompanion::album, nullptr, Variant::album, false, true},
  {TagField::albumArtist, "albumArtist", "Album Artist", T, [](const Track& t) { return asText(t.albumArtist); }, &TracksCompanion::albumArtist, nullptr, Variant::albumArtist, false, true},
  {TagField::artist, "artist", "Artist", T, [](const Track& t) { return asText<QString>(t.artist.text()); }, &TracksCompanion::artist, nullptr, Variant::artist, false, true},
  {TagField::comment, "comment", "Comment", T, [](const Track& t) { return asText(t.comment); }, &TracksCompanion::comment, nullptr, Variant::comment, false, false},
  {TagField::composer, "composer", "Composer", T, [](const Track& t) { return asText(t.composer); }, &TracksCompanion::composer, nullptr, Variant::composer, false, true},
  {TagField::discNumber, "discNumber", "Disc Number", N, [](const Track& t) { return asText(t.discNumber); }, nullptr, &TracksCompanion::discNumber, Variant::diskNumber, true, false},
  {TagField::discNumberTotal, "discNumberTotal", "Disc Number Total", N, [](const Track& t) { return asText(t.discNumberTotal); }, nullptr, &TracksCompanion::discNumberTotal, Variant::diskNumberTotal, true, false},
  {TagField::flagCompilation, "flagCompilation", "compilation", N, [](const Track& t) { return asText(t.flagCompilation); }, nullptr, &TracksCompanion::flagCompilation, Variant::flagCompilation, false, false},
  {TagField::genre, "genre", "Genre", T, [](const Track& t) { return asText(t.genre); }, &TracksCompanion::genre, nullptr, Variant::genre, false, true},
  {TagField::label, "label", "Label", T, [](const Track& t) { return asText(t.label); }, &TracksCompanion::label, nullptr, Variant::label, false, true},
  {TagField::lyrics, "lyrics", "Lyrics", T, [](const Track& t) { return asText(t.lyrics); }, &TracksCompanion::lyrics, nullptr, Variant::lyrics, false, true},
  {TagField::movement, "movement", "Movement", T, [](const Track& t) { return asText(t.movement); }, &TracksCompanion::movement, nullptr, Variant::movement, false, false},
  {TagField::movementNumber, "movementNumber", "Movement Number", N, [](const Track& t) { return asText(t.movementNumber); }, nullptr, &TracksCompanion::movementNumber, Variant::movementNumber, false, false},
  {TagField::movementNumberTotal, "movementNumberTotal", "Movement Number Total", N, [](const Track& t) { return asText(t.movementNumberTotal); }, nullptr, &TracksCompanion::movementNumberTotal, Variant::movementNumberTotal, false, false},
  {TagField::performer, "performer", "Performer", T, [](const Track& t) { return asText(t.performer); }, &TracksCompanion::performer, nullptr, Variant::performer, false, true},
  {TagField::rating, "rating", "Rating", N, [](const Track& t) { return asText(t.rating); }, nullptr, &TracksCompanion::rating, Variant::rating, false, false},
  {TagField::work, "work", "Work", T, [](const Track& t) { return asText(t.work); }, &TracksCompanion::work, nullptr, Variant::work, false, false},
  {TagField::title, "title", "Title", T, [](const Track& t) { return asText<QString>(t.title); }, &TracksCompanion::title, nullptr, Variant::title, false, true},
  {TagField::trackNumber, "trackNumber", "Track Number", N, [](const Track& t) { return asText(t.trackNumber); }, nullptr, &TracksCompanion::trackNumber, Variant::trackNumber, true, false},
  {TagField::trackNumberTotal, "trackNumberTotal", "Track Number Total", N, [](const Track& t) { return asText(t.trackNumberTotal); }, nullptr, &TracksCompanion::trackNumberTotal, Variant::trackNumberTotal, true, false},
  {TagField::year, "year", "Year", N, [](const Track& t) { return asText(t.year); }, nullptr, &TracksCompanion::year, Variant::year, true, false},
}};
// clang-format on

const FieldRow& row(TagField field) {
  // The enum value is the index, so rows must follow the enum's order. A new field needs its row
  // at the same position and a larger array size, or later fields would read their neighbour's
  // row.
  return kRows[static_cast<size_t>(field)];
}

}  // namespace

const std::vector<TagField>& allTagFields() {
  // Built from the table on the first call and kept for the life of the program, so callers may
  // hold the reference. The order is that of the table, path included.
  static const std::vector<TagField> fields = [] {
    std::vector<TagField> all;
    for (const auto& r : kRows) all.push_back(r.field);
    return all;
  }();
  return fields;
}

// The formatter argument is ignored: the filtering is the same whatever is passed. "12/3a" becomes
// "123", and a sign is dropped too.
QString applyInputFormatter(InputFormatter, const QString& text) {
  QString digits;
  for (QChar c : text) {
    // Compares with ASCII digits, because QChar::isDigit would also let through digits of other
    // scripts, which parseTagFieldNumber refuses.
    if (c >= u'0' && c <= u'9') digits += c;
  }
  return digits;
}

QString tagFieldName(TagField field) {
  return QString::fromLatin1(row(field).name);
}

TagFieldKind tagFieldKind(TagField field) {
  return row(field).kind;
}

std::optional<QString> tagValue(TagField field, const Track& track) {
  return row(field).read(track);
}

// "12", "+7" and "-3" are numbers; an empty text, "3.5" and "7a" are not.
std::optional<qint64> parseTagFieldNumber(const QString& text) {
  static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
  // Checked first because toLongLong alone would accept leading spaces.
  if (!integer.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;  // beyond 64 bits
  return value;
}

// For a number field the column takes the number, NULL when the value is null or blank, and
// stays absent when the text gives no number.
std::optional<TracksCompanion> trackCompanionForValue(TagField field, const QString& storedPath,
                                                      const std::optional<QString>& value) {
  const FieldRow& r = row(field);
  // Must come before the columns are used: a row without a tag has null column pointers.
  if (!r.variant) return std::nullopt;
  TracksCompanion companion;
  companion.path = storedPath;
  if (r.kind == TagFieldKind::text) {
    // The dot binds tighter than .*, so this reaches the column that the row names. An empty text
    // is stored as empty; a missing value leaves the column untouched.
    if (value) companion.*r.textColumn = *value;
    return companion;
  }
  // A cleared number clears the file's tag, so it clears the column too: otherwise an album
  // whose "compilation" was unticked stays a compilation until a full rescan.
  if (!value || value->trimmed().isEmpty()) {
    // An explicit NULL differs from an absent column: for year, "" stores NULL, "1999" stores 1999
    // and "abc" leaves the companion with only its path.
    companion.*r.numberColumn = platform::ColumnValue<qint64>::null();
  } else if (auto number = parseTagFieldNumber(*value)) {
    companion.*r.numberColumn = *number;
  }
  return companion;
}

std::optional<Field> updateFieldForValue(TagField field, const QString& value) {
  const FieldRow& r = row(field);
  if (!r.variant) return std::nullopt;
  if (r.kind == TagFieldKind::text) return Field::text(*r.variant, value);
  // A blank text parses to no number, and that empty optional is passed on as the tag's value.
  return Field::number(*r.variant, parseTagFieldNumber(value));
}

// The wording for display, as opposed to tagFieldName: "Album Artist" here, "albumArtist" there.
QString labelText(TagField field) {
  return QString::fromLatin1(row(field).label);
}

// No value means that the input is unrestricted. Year gets the digits-only filter; movementNumber
// gets none, so a typed sign reaches the parser.
std::optional<std::vector<InputFormatter>> inputFormatters(TagField field) {
  if (!row(field).digitsOnly) return std::nullopt;
  return std::vector<InputFormatter>{InputFormatter::digitsOnly};
}

// Set in text rows only, and not in all of them: comment and work have it off.
bool shouldAutocomplete(TagField field) {
  return row(field).autocomplete;
}

}  // namespace sorvella
