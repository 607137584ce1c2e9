// The track tags that the tag editor shows and edits: how each shows a track's value as
// text, how an edited text becomes a partial catalogue row and a native tag value, and the
// field's label and input rules.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "db/tables/tracks_table.h"
#include "src/bridge/api/tagging_records.h"

namespace sorvella {

enum class TagField {
  path,
  album,
  albumArtist,
  artist,
  comment,
  composer,
  discNumber,
  discNumberTotal,
  flagCompilation,
  genre,
  label,
  lyrics,
  movement,
  movementNumber,
  movementNumberTotal,
  performer,
  rating,
  work,
  title,
  trackNumber,
  trackNumberTotal,
  year,
};

// Every value, in declaration order.
const std::vector<TagField>& allTagFields();

enum class TagFieldKind { text, number };

// A filter applied to what the user types or pastes into a field.
enum class InputFormatter { digitsOnly };
QString applyInputFormatter(InputFormatter formatter, const QString& text);

// The value's name ("albumArtist").
QString tagFieldName(TagField field);
TagFieldKind tagFieldKind(TagField field);

// The track's current value as text; numbers in decimal, null stays null.
std::optional<QString> tagValue(TagField field, const Track& track);

// The update of the row stored at `storedPath`: `path` and, unless the value is null (or for
// a number field gives no number), the field's column. None for `path`.
std::optional<TracksCompanion> trackCompanionForValue(TagField field, const QString& storedPath,
                                                      const std::optional<QString>& value);

// The native tag value carrying the edited text; a number field whose text gives no number
// carries no value. None for `path`.
std::optional<Field> updateFieldForValue(TagField field, const QString& value);

// "Album Artist"; "compilation" for flagCompilation.
QString labelText(TagField field);
// The digits-only filter for the disc, track and year fields; none for the others.
std::optional<std::vector<InputFormatter>> inputFormatters(TagField field);
bool shouldAutocomplete(TagField field);

// A base-10 integer with an optional leading sign; none for any other text.
std::optional<qint64> parseTagFieldNumber(const QString& text);

}  // namespace sorvella
