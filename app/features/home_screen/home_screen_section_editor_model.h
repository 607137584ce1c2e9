// `HomeScreenSectionEditor`'s list: every home section in its configured order with its
// switch, read once from the settings row; each change is stored at once.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <memory>

#include "features/home_screen/home_screen_section.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

class HomeScreenSectionEditorModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  // False (and the list empty) until the settings row has been read.
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

 public:
  enum Role { NameRole = Qt::UserRole + 1, TitleRole, DescriptionRole, EnabledRole };

  explicit HomeScreenSectionEditorModel(QObject* parent = nullptr,
                                        platform::ProviderContainer* container = nullptr);
  ~HomeScreenSectionEditorModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  bool loaded() const { return loaded_; }
  const QList<HomeScreenSectionEntry>& entries() const { return entries_; }

  // Switches the section on or off in place.
  Q_INVOKABLE void toggleSection(const QString& name, bool enabled);
  // Moves the row at `oldIndex` to the drop index `newIndex`, counted in the list before the
  // move (so one too high for a row dropped below its old place).
  Q_INVOKABLE void move(int oldIndex, int newIndex);

 signals:
  void loadedChanged();

 private:
  void start();
  void save();

  platform::ProviderContainer* container_ = nullptr;
  bool loaded_ = false;
  QList<HomeScreenSectionEntry> entries_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sorvella
