/*
 * Connects the file browser's providers to QML. The roots object mirrors the list of root folders;
 * the folder object follows one folder at a time, chosen with setPath, and feeds its filtered
 * entries into a list model. Data flows one way: commands go to the folder's notifier, and their
 * effect comes back through the subscription, which refreshes the state and the model before it
 * signals the change.
 */
#include "features/file_browser/file_browser_views.h"

#include <QFileInfo>

#include "core/file_extension.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

// ----------------------------------------------------------------------------------- roots

FileBrowserRootsState::FileBrowserRootsState(QObject* parent,
                                             platform::ProviderContainer* container)
    : QObject(parent) {
  platform::ProviderContainer* c = platform::containerForQml(container);
  if (!c) return;
  subscription_ = c->listen(
      fileBrowserRootsProvider,
      [this](const auto&, const platform::AsyncValue<QStringList>& next) {
        // No value, while loading or after a failure, is kept apart from an empty list, which
        // means there are no roots.
        roots_ = next.hasValue() ? std::optional<QStringList>(*next.value()) : std::nullopt;
        emit changed();
      },
      true);
}

// ----------------------------------------------------------------------------------- entries

void FileBrowserEntriesModel::setEntries(QList<FileBrowserEntry> entries) {
  // A reset makes views rebuild their rows, so an equal listing, common after a new catalogue, is
  // dropped here.
  if (entries == entries_) return;
  beginResetModel();
  entries_ = std::move(entries);
  endResetModel();
}

int FileBrowserEntriesModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: rows exist only under the invalid root index.
  return parent.isValid() ? 0 : int(entries_.size());
}

QVariant FileBrowserEntriesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size()) return {};
  const FileBrowserEntry& e = entries_[index.row()];
  switch (role) {
    case PathRole:
      return e.path;
    case Qt::DisplayRole:
    case NameRole:
      return e.baseName();
    case IsFolderRole:
      return e.isFolder;
    case IsImageRole:
      // A folder named "cover.jpg" is still no image.
      return !e.isFolder && isImage(QFileInfo(e.path));
  }
  return {};
}

QHash<int, QByteArray> FileBrowserEntriesModel::roleNames() const {
  return {
      {PathRole, "path"}, {NameRole, "name"}, {IsFolderRole, "isFolder"}, {IsImageRole, "isImage"}};
}

// ----------------------------------------------------------------------------------- folder

FileBrowserFolderState::FileBrowserFolderState(QObject* parent,
                                               platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {}

void FileBrowserFolderState::setPath(const QString& path) {
  if (path == path_ || !container_) return;
  path_ = path;
  // The old subscription goes before the state is cleared and member_ changes, so the previous
  // folder cannot write into the new one's state.
  subscription_ = {};
  state_.reset();
  member_ = fileBrowserProvider(path);
  subscription_ = container_->listen(
      member_,
      [this](const auto&, const platform::AsyncValue<FileBrowserState>& next) {
        state_ = next.hasValue() ? std::optional<FileBrowserState>(*next.value()) : std::nullopt;
        model_.setEntries(state_ ? state_->filteredFiles() : QList<FileBrowserEntry>());
        emit changed();
      },
      true);
  emit pathChanged();
  emit changed();
}

QString FileBrowserFolderState::title() const {
  // Until the state arrives, the root shows its folder name like any other folder.
  if (state_ && state_->pathIsRoot()) return QStringLiteral("Files");
  return QFileInfo(path_).fileName();
}

file_browser_provider::FileBrowserNotifier* FileBrowserFolderState::notifier() {
  // Looked up for each command and not stored; null until setPath has chosen a folder, which makes
  // the commands do nothing.
  return member_ && container_ ? &container_->notifier(member_) : nullptr;
}

void FileBrowserFolderState::updateFilter(const QString& text) {
  if (auto* n = notifier()) n->updateFilter(text);
}

QString FileBrowserFolderState::tap(int row) {
  // Rows count in the filtered model, not in the full listing.
  if (row < 0 || row >= model_.entries().size()) return {};
  const FileBrowserEntry entry = model_.entries()[row];
  // The returned word leaves opening an image or a folder to the caller. An empty string means
  // that playback was requested or the row was out of range.
  if (!entry.isFolder && isImage(QFileInfo(entry.path))) return QStringLiteral("image");
  if (entry.isFolder) return QStringLiteral("folder");
  play(entry.path, false, false);
  return {};
}

void FileBrowserFolderState::play(const QString& path, bool isFolder, bool shuffle) {
  if (auto* n = notifier())
    platform::runDetached(n->playEntity({path, isFolder}, shuffle),
                          QStringLiteral("File browser play"));
}

void FileBrowserFolderState::deleteEntry(const QString& path, bool isFolder) {
  if (auto* n = notifier())
    platform::runDetached(n->deleteEntity({path, isFolder}), QStringLiteral("File browser delete"));
}

}  // namespace sorvella
