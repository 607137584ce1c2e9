/*
 * Feeds the home page from the providers: a page state that chooses between loading, an empty
 * library and the sections, and one model for each kind of strip. The page state derives its list
 * from the stored text and signals when the visible outcome differs. The strip models wait until
 * QML has set their properties, then subscribe to what their section needs. Album strips are
 * updated row by row, while track strips hold just ids and avoid a new pick when a catalogue
 * change can't affect it. Large picks run on a worker thread, and a running number discards
 * outdated ones.
 */
#include "features/home_screen/home_screen_state.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "core/log.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "providers/albums_query.h"
#include "providers/app_state_persistence.h"
#include "providers/lookups.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/scanning.h"

namespace sorvella {

namespace {

QString bodyName(HomeScreenSectionBody body) {
  switch (body) {
    case HomeScreenSectionBody::albums:
      return QStringLiteral("albums");
    case HomeScreenSectionBody::collections:
      return QStringLiteral("collections");
    case HomeScreenSectionBody::tracks:
      return QStringLiteral("tracks");
  }
  return {};
}

// What the page needs of the settings row: whether it is there, and the stored sections.
struct ShownSettings {
  // Kept apart from the text, because a loaded row may have no stored sections; the defaults are
  // shown then, whereas an unloaded row shows the loading page.
  bool loaded = false;
  std::optional<QString> sections;
  bool operator==(const ShownSettings&) const = default;
};

// A free coroutine that takes the container and not the page state, so it can go on after the page
// that started it is gone. The container has to outlive it.
QCoro::Task<void> playRandomAlbumOf(platform::ProviderContainer* container) {
  auto albumsTask = container->readFuture(albumsProvider);
  const AlbumMap albums = co_await std::move(albumsTask);
  if (albums.isEmpty()) co_return;
  // The upper bound is exclusive, so the index lies between 0 and size - 1; the empty catalogue,
  // which has no such index, was handled above.
  const Album album = albums.at(QRandomGenerator::global()->bounded(albums.size()));
  auto play = container->notifier(appStateProvider).playAlbum(album);
  co_await std::move(play);
}

}  // namespace

HomeScreenState::HomeScreenState(QObject* parent, platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral("HomeScreenState: no provider container");
    return;
  }
  settingsSub_ = container_->listenSelect(
      appStatePersistenceProvider,
      [](const platform::AsyncValue<AppStatePersistenceData>& v) {
        return v.hasValue() ? ShownSettings{true, v.value()->homeScreenSections} : ShownSettings{};
      },
      [this](const auto&, const ShownSettings& next) {
        const QString before = status();
        settingsLoaded_ = next.loaded;
        // The sections are updated before statusChanged, so a page that switches to them finds the
        // list in place.
        if (next.loaded) showSections(next.sections);
        if (status() != before) emit statusChanged();
      },
      true);
  anyTracksSub_ = container_->listenSelect(
      anyTracksProvider,
      [](const platform::AsyncValue<bool>& v) {
        return v.hasValue() ? std::optional<bool>(*v.value()) : std::nullopt;
      },
      [this](const auto&, const std::optional<bool>& next) {
        const QString before = status();
        anyTracks_ = next;
        if (status() != before) emit statusChanged();
      },
      true);
  scanSub_ = container_->listenSelect(
      scanningProvider,
      [](const ScanState& s) { return std::pair<bool, QString>(s.isScanning, s.scanMessage); },
      [this](const auto&, const std::pair<bool, QString>& next) {
        scan_ = next;
        emit scanChanged();
      },
      true);
}

// An unknown anyTracks_ differs from false: until the answer is there the page says "loading", not
// that the library is empty.
QString HomeScreenState::status() const {
  if (!settingsLoaded_ || !anyTracks_) return QStringLiteral("loading");
  return *anyTracks_ ? QStringLiteral("sections") : QStringLiteral("noLibrary");
}

void HomeScreenState::showSections(const std::optional<QString>& stored) {
  // Settings changes that leave this text alone end here, without parsing it again.
  if (shownText_ && *shownText_ == stored) return;
  shownText_ = stored;
  QVariantList next;
  for (const HomeScreenSectionEntry& entry : sectionsReader_.sectionsFromString(stored)) {
    if (!entry.enabled) continue;
    next.append(QVariantMap{
        {QStringLiteral("name"), home_screen::nameOf(entry.section)},
        {QStringLiteral("title"), home_screen::header(entry.section)},
        {QStringLiteral("body"), bodyName(home_screen::bodyOf(entry.section))},
        {QStringLiteral("emptyText"), home_screen::emptyText(entry.section)},
    });
  }
  // Different texts can show the same sections, for instance after a disabled one was moved in the
  // editor. Without a signal the page keeps its strips.
  if (next == sections_) return;
  sections_ = next;
  emit sectionsChanged();
}

void HomeScreenState::playRandomAlbum() {
  if (!container_) return;
  platform::runDetached(playRandomAlbumOf(container_), QStringLiteral("Playing a random album"));
}

QVariantMap HomeScreenState::albumFilter(const QString& name) const {
  const auto section = home_screen::sectionFromName(name);
  const auto filter = section ? home_screen::albumFilter(*section) : std::nullopt;
  return filter ? albumsFilterToVariant(*filter) : QVariantMap();
}

HomeAlbumSectionModel::HomeAlbumSectionModel(QObject* parent,
                                             platform::ProviderContainer* container)
    : QAbstractListModel(parent), container_(platform::containerForQml(container)) {}

// QML calls this after the initial properties are set. Subscribing earlier would do so for a
// section name that may not be assigned yet.
void HomeAlbumSectionModel::componentComplete() {
  complete_ = true;
  attach();
}

void HomeAlbumSectionModel::setSection(const QString& name) {
  if (name == section_) return;
  section_ = name;
  emit sectionChanged();
  if (complete_) attach();
}

void HomeAlbumSectionModel::attach() {
  // Dropped first, so that the old section's albums stop arriving even if the new name has no
  // album filter. The rows already shown stay until new data comes.
  albumsSub_ = {};
  const auto section = home_screen::sectionFromName(section_);
  const auto filter = section ? home_screen::albumFilter(*section) : std::nullopt;
  if (!container_ || !filter) return;
  albumsSub_ = container_->listen(
      filteredAlbumsProvider(*filter),
      [this](const auto&, const platform::AsyncValue<AlbumList>& v) {
        // A failed or loading list keeps what is shown (empty at first), at the strip's height.
        if (v.hasData()) show(v.value()->toList());
      },
      true);
}

// Takes over a new list. The first one is a plain reset and emits albumsChanged even when empty;
// later ones are turned into removals, insertions, moves and updates.
void HomeAlbumSectionModel::show(const QList<Album>& albums) {
  if (!loaded_) {
    beginResetModel();
    albums_ = albums;
    rowsMade_ += int(albums.size());
    endResetModel();
    loaded_ = true;
    emit albumsChanged();
    return;
  }
  // Row by row, so a strip keeps the tiles of the albums that stay: a counted play that moves
  // one album into the strip makes one tile, not thirty.
  const qsizetype countBefore = albums_.size();
  bool changed = false;
  QSet<AlbumKey> wanted;
  for (const Album& album : albums) wanted.insert(album.key);
  // Goes from the back, so a removal does not shift the rows still to be checked.
  for (qsizetype i = albums_.size() - 1; i >= 0; --i) {
    if (wanted.contains(albums_[i].key)) continue;
    beginRemoveRows({}, int(i), int(i));
    albums_.removeAt(i);
    endRemoveRows();
    changed = true;
  }
  // After step i, rows 0 to i match the new list. From A, B, C to D, A, C: B was removed above, D
  // is inserted at 0, and A and C are then already in place. This relies on a key occurring once
  // per list.
  for (qsizetype i = 0; i < albums.size(); ++i) {
    const Album& album = albums[i];
    qsizetype at = i;
    while (at < albums_.size() && !(albums_[at].key == album.key)) ++at;
    if (at == albums_.size()) {
      beginInsertRows({}, int(i), int(i));
      albums_.insert(i, album);
      ++rowsMade_;
      endInsertRows();
      changed = true;
      continue;
    }
    if (at != i) {
      // The search starts at i, so a row can just move up. The destination is then simply i,
      // without the extra one that Qt's convention needs for moves down.
      beginMoveRows({}, int(at), int(at), {}, int(i));
      albums_.move(at, i);
      endMoveRows();
      changed = true;
    }
    // The same album with other content: its row is refreshed in place, and this alone does not
    // count as a change for albumsChanged.
    if (!(albums_[i] == album)) {
      albums_[i] = album;
      emit dataChanged(index(int(i)), index(int(i)), {AlbumRole});
    }
  }
  if (changed || albums_.size() != countBefore) emit albumsChanged();
}

int HomeAlbumSectionModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(albums_.size());
}

QVariant HomeAlbumSectionModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= albums_.size() || role != AlbumRole) return {};
  return QVariant::fromValue(albums_[index.row()]);
}

QHash<int, QByteArray> HomeAlbumSectionModel::roleNames() const {
  return {{AlbumRole, "album"}};
}

HomeTracksSectionModel::HomeTracksSectionModel(QObject* parent,
                                               platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {}

void HomeTracksSectionModel::componentComplete() {
  complete_ = true;
  attach();
}

void HomeTracksSectionModel::setSection(const QString& name) {
  if (name == section_) return;
  section_ = name;
  emit sectionChanged();
  if (complete_) attach();
}

void HomeTracksSectionModel::attach() {
  tracksSub_ = {};
  // The remembered catalogue belongs to the old order. If it stayed, an unchanged catalogue would
  // look like nothing to do and the new order would not be picked.
  pickedFrom_.reset();
  const auto section = home_screen::sectionFromName(section_);
  order_ = section ? home_screen::tracksOrder(*section) : std::nullopt;
  if (!container_ || !order_) return;
  tracksSub_ = container_->listen(
      tracksProvider,
      [this](const auto&, const platform::AsyncValue<TracksState>& v) {
        if (v.hasValue()) {
          pick(v.value()->tracksById);
        } else {
          // Raising the number makes a pick still running on a worker outdated, so it can't refill
          // the list cleared here.
          ++picks_;
          pickedFrom_.reset();
          show({});
        }
      },
      true);
}

// Must be called with order_ set, which holds because the subscription is made after that check. A
// full pick is skipped if no changed track has a new sort key: under mostPlayed a new title keeps
// the list, while a play count going from 4 to 5 starts a pick.
void HomeTracksSectionModel::pick(const TrackMap& tracks) {
  const HomeScreenTracksSectionSortOrder order = *order_;
  // While a worker is busy, the shown ids don't yet belong to pickedFrom_, so the shortcut can't
  // be used.
  if (pickedFrom_ && !picking_) {
    if (const auto changes = tracks.changesSince(*pickedFrom_)) {
      const bool kept = std::all_of(changes->begin(), changes->end(), [order](const auto& c) {
        return home_screen::keepsPlaceInOrder(*c.first, *c.second, order);
      });
      if (kept) {
        // Moves the baseline forward, so the next comparison starts from this catalogue.
        pickedFrom_ = tracks;
        return;
      }
    }
  }
  const int pickNumber = ++picks_;
  pickedFrom_ = tracks;
  // Small catalogues are done before a thread could be woken.
  constexpr qsizetype kOnWorkerFrom = 20000;
  if (tracks.size() < kOnWorkerFrom) {
    picking_ = false;
    show(home_screen::sectionTrackIds(tracks, order));
    return;
  }
  picking_ = true;
  auto* watcher = new QFutureWatcher<QList<qint64>>(this);
  connect(watcher, &QFutureWatcher<QList<qint64>>::finished, this, [this, watcher, pickNumber] {
    watcher->deleteLater();
    // If pick 5 began while pick 4 was running, the result of 4 is dropped here. picking_ is left
    // alone, as it now speaks for the newer pick.
    if (pickNumber != picks_) return;
    picking_ = false;
    show(watcher->result());
  });
  // Set after the connection is made, so the finished signal can't be missed. The worker gets its
  // own copies of the catalogue value and the order, and doesn't touch this object.
  watcher->setFuture(
      QtConcurrent::run([tracks, order] { return home_screen::sectionTrackIds(tracks, order); }));
}

void HomeTracksSectionModel::show(const QList<qint64>& ids) {
  // Equal ids in the same order emit nothing, so the views keep their rows.
  if (ids == ids_) return;
  ids_ = ids;
  emit trackIdsChanged();
}

QVariantList HomeTracksSectionModel::trackIds() const {
  QVariantList out;
  out.reserve(ids_.size());
  for (qint64 id : ids_) out.append(id);
  return out;
}

}  // namespace sorvella
