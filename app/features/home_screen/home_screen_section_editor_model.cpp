/*
 * Loads the configured sections once and then treats its own list as the current state. An edit
 * changes that list, tells the views and writes the whole list back as one text, so the stored
 * order and switches match what is shown. Edits need the load to have happened first. Later
 * changes of the settings row from elsewhere are not followed.
 */
#include "features/home_screen/home_screen_section_editor_model.h"

#include "core/log.h"
#include "core/reorder.h"
#include "features/shared/settings_row_access.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

HomeScreenSectionEditorModel::HomeScreenSectionEditorModel(QObject* parent,
                                                           platform::ProviderContainer* container)
    : QAbstractListModel(parent), container_(platform::containerForQml(container)) {
  start();
}

HomeScreenSectionEditorModel::~HomeScreenSectionEditorModel() = default;

void HomeScreenSectionEditorModel::start() {
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral(
        "HomeScreenSectionEditorModel: no provider container");
    return;
  }
  whenSettingsLoaded(
      container_, alive_,
      [this](const AppStatePersistenceData& row) {
        beginResetModel();
        // Read once per editor: its own reader.
        entries_ = home_screen::SectionsReader().sectionsFromString(row.homeScreenSections);
        // Set before loadedChanged is emitted, so a handler that reads the property sees true.
        loaded_ = true;
        endResetModel();
        emit loadedChanged();
      },
      QStringLiteral("Reading the home screen sections"));
}

void HomeScreenSectionEditorModel::toggleSection(const QString& name, bool enabled) {
  const auto section = home_screen::sectionFromName(name);
  // Edits are refused until the row has been read, since save() writes the complete list and would
  // otherwise replace the stored choice with an empty one.
  if (!loaded_ || !section) return;
  for (qsizetype i = 0; i < entries_.size(); ++i) {
    if (entries_[i].section != *section) continue;
    // A switch that reports the state it already has causes neither a signal nor a write.
    if (entries_[i].enabled == enabled) return;
    entries_[i].enabled = enabled;
    emit dataChanged(index(int(i)), index(int(i)), {EnabledRole});
    save();
    return;
  }
}

// With the drop index counted before the move, taking row 0 of A, B, C to 2 gives B, A, C, while
// taking it to 1 changes nothing and isn't stored.
void HomeScreenSectionEditorModel::move(int oldIndex, int newIndex) {
  if (!loaded_) return;
  QList<HomeScreenSectionEntry> next = reorderedList(entries_, oldIndex, newIndex);
  if (next == entries_) return;
  beginResetModel();
  entries_ = std::move(next);
  endResetModel();
  save();
}

void HomeScreenSectionEditorModel::save() {
  const QString stored = home_screen::sectionsToString(entries_);
  // The text is built beforehand and captured by value, so the change does not read this model's
  // entries when it is applied.
  changeSettings(
      container_, [stored](AppStatePersistenceData& row) { row.homeScreenSections = stored; },
      QStringLiteral("Storing the home screen sections"));
}

int HomeScreenSectionEditorModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(entries_.size());
}

QVariant HomeScreenSectionEditorModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size()) return {};
  const HomeScreenSectionEntry& e = entries_[index.row()];
  switch (role) {
    case NameRole:
      return home_screen::nameOf(e.section);
    case TitleRole:
      // Built from the name, not taken from the header table; for the present ten names both give
      // the same words.
      return home_screen::titleCase(home_screen::nameOf(e.section));
    case DescriptionRole:
      return home_screen::description(e.section);
    case EnabledRole:
      return e.enabled;
  }
  return {};
}

QHash<int, QByteArray> HomeScreenSectionEditorModel::roleNames() const {
  return {{NameRole, "name"},
          {TitleRole, "title"},
          {DescriptionRole, "description"},
          {EnabledRole, "enabled"}};
}

}  // namespace sorvella
