// The state behind the file browser's screens: the roots page, one folder's page with its
// entries as a list model, and the commands of a tap, the actions sheet and the filter.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "features/file_browser/file_browser_provider.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

// `FileBrowserRootView`: the root folders once the library folders are known.
class FileBrowserRootsState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(QStringList roots READ roots NOTIFY changed)

 public:
  explicit FileBrowserRootsState(QObject* parent = nullptr,
                                 platform::ProviderContainer* container = nullptr);

  bool ready() const { return roots_.has_value(); }
  QStringList roots() const { return roots_.value_or(QStringList()); }

 signals:
  void changed();

 private:
  platform::Subscription subscription_;
  std::optional<QStringList> roots_;
};

// The filtered entries of a folder, in listing order.
class FileBrowserEntriesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { PathRole = Qt::UserRole + 1, NameRole, IsFolderRole, IsImageRole };
  using QAbstractListModel::QAbstractListModel;

  void setEntries(QList<FileBrowserEntry> entries);
  const QList<FileBrowserEntry>& entries() const { return entries_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  QList<FileBrowserEntry> entries_;
};

// `file_browser::FileBrowser`, the page of one folder, watching that folder's notifier.
class FileBrowserFolderState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // Set once, by the page that shows the folder.
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  // The listing is there (while loading, or when the folder cannot be listed: the busy page).
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  // "Files" for the documents directory, else the folder's base name.
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString filter READ filter NOTIFY changed)
  Q_PROPERTY(QAbstractListModel* entries READ entries CONSTANT)

 public:
  explicit FileBrowserFolderState(QObject* parent = nullptr,
                                  platform::ProviderContainer* container = nullptr);

  QString path() const { return path_; }
  void setPath(const QString& path);
  bool ready() const { return state_.has_value(); }
  QString title() const;
  QString filter() const { return state_ ? state_->filter : QString(); }
  QAbstractListModel* entries() { return &model_; }

  Q_INVOKABLE void updateFilter(const QString& text);
  // A tap on the row: "image" or "folder" for the page to push; otherwise it starts playing
  // from the file and gives "".
  Q_INVOKABLE QString tap(int row);
  // The sheet's "Play" and "Shuffle", not awaited.
  Q_INVOKABLE void play(const QString& path, bool isFolder, bool shuffle);
  // The sheet's "Delete" once confirmed, not awaited; a failure goes to the global handlers.
  Q_INVOKABLE void deleteEntry(const QString& path, bool isFolder);

  file_browser_provider::FileBrowserNotifier* notifier();

 signals:
  void pathChanged();
  void changed();

 private:
  platform::ProviderContainer* container_;
  QString path_;
  std::shared_ptr<const platform::AsyncNotifierProvider<file_browser_provider::FileBrowserNotifier>>
      member_;
  platform::Subscription subscription_;
  std::optional<FileBrowserState> state_;
  FileBrowserEntriesModel model_;
};

}  // namespace sorvella
