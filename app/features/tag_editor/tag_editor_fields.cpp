/*
 * Maps field names from QML back to TagField values and fixes the order and grouping of the
 * editor's rows.
 */
#include "features/tag_editor/tag_editor_fields.h"

#include <QHash>

namespace sorvella {

std::optional<TagField> tagFieldNamed(const QString& name) {
  // Filled once, on the first call, from tagFieldName(), so both directions agree on the names.
  // The lookup is exact, case included, and an unknown name gives no field.
  static const QHash<QString, TagField> byName = [] {
    QHash<QString, TagField> map;
    for (TagField f : allTagFields()) map.insert(tagFieldName(f), f);
    return map;
  }();
  const auto it = byName.constFind(name);
  if (it == byName.constEnd()) return std::nullopt;
  return *it;
}

const std::vector<std::vector<TagField>>& tagEditorRows() {
  using F = TagField;
  static const std::vector<std::vector<TagField>> rows = {
      {F::path},
      {F::title},
      {F::trackNumber, F::trackNumberTotal},
      {F::year, F::flagCompilation},
      {F::album},
      {F::artist},
      {F::albumArtist},
      {F::composer, F::performer},
      {F::work, F::movement},
      {F::movementNumber, F::movementNumberTotal},
      {F::discNumber, F::discNumberTotal},
      {F::genre, F::label},
      {F::comment},
      {F::lyrics},
  };
  return rows;
}

}  // namespace sorvella
