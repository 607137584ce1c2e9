// `InterfaceEditor`'s list: the root sections of the navigation in the user's order, read once
// from the settings row; a reorder stores the whole order, "Reset" clears it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <memory>

#include "core/navigation_key.h"
#include "db/tables/app_state_persistence_table.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

// The order the editor shows for a settings row: every default section, those the stored
// order names first (by their first place in it), the others after them in default order.
QList<NavigationKey> interfaceSectionsOf(const AppStatePersistenceData& row);

class InterfaceEditorModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  // False (and the list empty) until the settings row has been read.
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

 public:
  enum Role { KeyRole = Qt::UserRole + 1, LabelRole };

  explicit InterfaceEditorModel(QObject* parent = nullptr,
                                platform::ProviderContainer* container = nullptr);
  ~InterfaceEditorModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  bool loaded() const { return loaded_; }
  const QList<NavigationKey>& keys() const { return keys_; }

  // Moves the row at `oldIndex` to the drop index `newIndex`, counted in the list before the
  // move (so one too high for a row dropped below its old place), and stores the order.
  Q_INVOKABLE void move(int oldIndex, int newIndex);
  // Clears the stored order and shows the default one.
  Q_INVOKABLE void reset();

 signals:
  void loadedChanged();

 private:
  void show(QList<NavigationKey> keys);

  platform::ProviderContainer* container_ = nullptr;
  bool loaded_ = false;
  QList<NavigationKey> keys_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sorvella
