/*
 * Fills the editor's list from the settings row once and writes the user's changes back to that
 * row. The constructor waits for the row, shows its sections and then raises loaded; until that
 * moment move and reset do nothing. Both edits change the row and the visible list separately,
 * because nothing here listens to the settings afterwards. Every replacement of the list goes
 * through show.
 */
#include "features/interface_editor/interface_editor_model.h"

#include "core/log.h"
#include "core/reorder.h"
#include "features/root/navigation_keys.h"
#include "features/shared/settings_row_access.h"
#include "platform/reactive/qml_container.h"
#include "providers/app_state_persistence.h"

namespace sorvella {

QList<NavigationKey> interfaceSectionsOf(const AppStatePersistenceData& row) {
  // The navigation's own order in a window wide enough for every section (an empty text, as
  // none, gives the default order).
  constexpr double kWideWindow = 600;
  return primaryKeysOf(row, kWideWindow);
}

InterfaceEditorModel::InterfaceEditorModel(QObject* parent, platform::ProviderContainer* container)
    : QAbstractListModel(parent), container_(platform::containerForQml(container)) {
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral("InterfaceEditorModel: no provider container");
    return;
  }
  whenSettingsLoaded(
      container_, alive_,
      [this](const AppStatePersistenceData& row) {
        // The rows are in place before loadedChanged is emitted, so whoever reacts to it already
        // finds the full list.
        show(interfaceSectionsOf(row));
        loaded_ = true;
        emit loadedChanged();
      },
      QStringLiteral("Reading the root sections"));
}

InterfaceEditorModel::~InterfaceEditorModel() = default;

void InterfaceEditorModel::show(QList<NavigationKey> keys) {
  beginResetModel();
  keys_ = std::move(keys);
  endResetModel();
}

void InterfaceEditorModel::move(int oldIndex, int newIndex) {
  // Before the row is read keys_ is empty, and storing it would overwrite the saved order.
  if (!loaded_) return;
  QList<NavigationKey> next = reorderedList(keys_, oldIndex, newIndex);
  // Dropping row 0 at index 1 leaves the order as it was, so neither a model reset nor a write
  // follows.
  if (next == keys_) return;
  show(next);
  const QString stored = navigation_keys::keysToString(keys_);
  changeSettings(
      container_, [stored](AppStatePersistenceData& row) { row.rootSections = stored; },
      QStringLiteral("Storing the root sections"));
}

void InterfaceEditorModel::reset() {
  if (!loaded_) return;
  changeSettings(
      container_, [](AppStatePersistenceData& row) { row.rootSections.reset(); },
      QStringLiteral("Clearing the root sections"));
  show(navigation_keys::defaultAll());
}

int InterfaceEditorModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(keys_.size());
}

QVariant InterfaceEditorModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= keys_.size()) return {};
  const NavigationKey key = keys_[index.row()];
  switch (role) {
    case KeyRole:
      return nameOf(key);
    case LabelRole:
      return navigationLabel(key);
  }
  return {};
}

QHash<int, QByteArray> InterfaceEditorModel::roleNames() const {
  return {{KeyRole, "key"}, {LabelRole, "label"}};
}

}  // namespace sorvella
