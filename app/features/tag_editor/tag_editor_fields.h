// The fields of the tag editor page by name, as QML names them ("albumArtist"), and the rows
// the page lays them out in.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "state/tag_field.h"

namespace sorvella {

std::optional<TagField> tagFieldNamed(const QString& name);

// The fourteen rows of the page, one or two fields each; `rating` has none.
const std::vector<std::vector<TagField>>& tagEditorRows();

// The longest text the editor lets the user edit: laying out a text of a megabyte takes a text
// field seconds and gigabytes. Longer texts are kept as they are and shown as a note.
inline constexpr qsizetype kLongestEditableTagText = 20000;

}  // namespace sorvella
