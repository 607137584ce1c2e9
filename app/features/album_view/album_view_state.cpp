/*
 * Keeps an album page in step with the catalogue through three subscriptions: the collapse
 * setting, all albums, and the one album under `key_`. setAlbum() only chooses the key; the album
 * itself arrives through watch() and setFound(), which announces the change, rebuilds the rows and
 * recomputes the related albums. The play actions read `album_` when called and do nothing without
 * it. Selected ids outlive an update of the same album, so counts and actions check them against
 * its current tracks.
 */
#include "features/album_view/album_view_state.h"

#include <algorithm>
#include <random>

#include "core/log.h"
#include "features/tracks_table/held_modifiers.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "providers/aggregates.h"
#include "providers/app_state_persistence.h"
#include "providers/lookups.h"
#include "providers/playback/app_state_notifier.h"

namespace sorvella {

using platform::AsyncValue;

AlbumViewState::AlbumViewState(QObject* parent) : AlbumViewState(nullptr, parent) {}

AlbumViewState::AlbumViewState(platform::ProviderContainer* container, QObject* parent)
    : QObject(parent), container_(platform::containerForQml(container)) {}

// Members are destroyed in reverse order of declaration, so the subscriptions, declared last, go
// before the rows and the album that their callbacks use.
AlbumViewState::~AlbumViewState() = default;

// QML calls this once the initial properties are set. Until then setAlbum() only stores the key,
// and the watch() at the end looks that album up.
void AlbumViewState::componentComplete() {
  complete_ = true;
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral("AlbumViewState: no provider container");
    return;
  }
  settingsSub_ = container_->listenSelect(
      appStatePersistenceProvider,
      [](const AsyncValue<AppStatePersistenceData>& v) {
        return v.value() ? v.value()->collapseWorks : qint64(0);
      },
      [this](const auto&, qint64 collapse) {
        collapseWorks_ = collapse;
        emit worksChanged();
        rebuildRows();
      },
      true);
  albumsSub_ = container_->listen(
      albumsProvider,
      [this](const auto&, const AsyncValue<AlbumMap>& v) {
        if (!v.hasData()) return;
        albums_ = *v.value();
        updateRelated();
      },
      true);
  watch();
}

void AlbumViewState::setAlbum(const QVariant& album) {
  given_ = album;
  std::optional<AlbumKey> key;
  if (album.canConvert<Album>()) key = album.value<Album>().key;
  // The same key again keeps the subscription and the selection, because the album's content is
  // followed by key. A value that holds no album does not stop here: it clears the selection and
  // the page.
  if (key == key_ && key) return;
  key_ = key;
  selection_ = {};
  emit selectionChanged();
  if (complete_) watch();
}

void AlbumViewState::watch() {
  // Dropped before anything else, so that an update of the previous album cannot arrive under the
  // new key, nor after the key has gone.
  albumSub_ = {};
  if (!container_ || !key_) {
    setFound(std::nullopt);
    return;
  }
  albumSub_ = container_->listen(
      albumsByKeyProvider(*key_),
      [this](const auto&, const AsyncValue<std::optional<Album>>& v) {
        // Loading keeps what is shown; an error or a vanished key shows "Album not found.".
        if (v.isLoading() && !v.hasError()) return;
        setFound(v.hasData() && !v.hasError() ? *v.value() : std::nullopt);
      },
      true);
}

// The collapsed state and the selected count also derive from `album_`, so their signals go out
// although the setting and the selection are unchanged. `album_` must be set first, as the rebuild
// and the related albums read it.
void AlbumViewState::setFound(std::optional<Album> album) {
  album_ = std::move(album);
  emit albumChanged();
  emit worksChanged();
  emit selectionChanged();
  rebuildRows();
  updateRelated();
}

void AlbumViewState::updateRelated() {
  // Runs when either the album or the catalogue changes, and gives an empty list until both are
  // there. The namespace is needed because the member relatedAlbums() hides the free function.
  related_ = album_ && albums_ ? sorvella::relatedAlbums(*albums_, *album_) : QList<Album>();
  emit relatedChanged();
}

void AlbumViewState::rebuildRows() {
  if (!album_) {
    rows_.setAlbum(Album{}, false, {});
    return;
  }
  rows_.setAlbum(*album_, worksCollapsed(), selection_.ids);
}

QVariantList AlbumViewState::trackIds() const {
  QVariantList ids;
  if (album_)
    for (const Track& t : album_->tracks) ids << t.id;
  return ids;
}

QVariantMap AlbumViewState::firstTrackMedia() const {
  if (!album_ || album_->tracks.isEmpty()) return {};
  const Track& first = album_->tracks.front();
  return {{QStringLiteral("location"), int(first.location)},
          {QStringLiteral("path"), first.path.text()}};
}

QVariant AlbumViewState::firstTrackId() const {
  if (!album_ || album_->tracks.isEmpty()) return {};
  return album_->tracks.front().id;
}

QStringList AlbumViewState::albumArtists() const {
  return album_ ? sortedTagValues(*album_, AggregateExtractor::albumArtists) : QStringList();
}

QStringList AlbumViewState::artists() const {
  return album_ ? sortedTagValues(*album_, AggregateExtractor::artists) : QStringList();
}

QVariantList AlbumViewState::footerBlocks() const {
  QVariantList out;
  if (!album_) return out;
  for (const AlbumTagBlock& block : albumFooterBlocks(*album_)) {
    out << QVariantMap{{QStringLiteral("extractor"), nameOf(block.extractor)},
                       {QStringLiteral("caption"), block.caption},
                       {QStringLiteral("values"), block.values}};
  }
  return out;
}

QVariantList AlbumViewState::figures() const {
  QVariantList out;
  if (!album_) return out;
  const std::vector<Track> tracks = album_->tracks.toVector();
  for (const AlbumFigure& f : albumFigures(tracks))
    out << QVariantMap{{QStringLiteral("title"), f.caption}, {QStringLiteral("value"), f.value}};
  return out;
}

QVariantList AlbumViewState::relatedAlbums() const {
  QVariantList out;
  out.reserve(related_.size());
  for (const Album& a : related_) out << QVariant::fromValue(a);
  return out;
}

// Counts tracks, not ids: with ids {4, 7, 9} and an album that now holds only 4 and 9, the result
// is 2.
int AlbumViewState::selectedCount() const {
  if (!album_ || selection_.ids.isEmpty()) return 0;
  return int(std::count_if(album_->tracks.begin(), album_->tracks.end(),
                           [this](const Track& t) { return selection_.ids.contains(t.id); }));
}

std::vector<Track> AlbumViewState::tracksForAction() const {
  if (!album_) return {};
  // Selected ids that the album no longer holds (a retag moved them) are left out.
  QSet<qint64> shown;
  for (const Track& t : album_->tracks)
    if (selection_.ids.contains(t.id)) shown.insert(t.id);
  // When every selected id has left the album, `shown` is empty and the action covers all tracks,
  // as it does without a selection.
  return sorvella::tracksForAction(album_->tracks.toVector(), shown);
}

QVariantList AlbumViewState::tracksForActionIds() const {
  QVariantList ids;
  for (const Track& t : tracksForAction()) ids << t.id;
  return ids;
}

// The setting alone is not enough: collapsed rows leave out tracks and discs, so an album without
// works would show an empty list.
bool AlbumViewState::worksCollapsed() const {
  return collapseWorks() && album_ &&
         std::any_of(album_->tracks.begin(), album_->tracks.end(), hasWork);
}

void AlbumViewState::toggleTrackSelection(qint64 trackId) {
  if (!album_) return;
  const AlbumViewSelection next =
      toggledTrackSelection(selection_, album_->tracks.toVector(), trackId, shiftHeld());
  // An unchanged selection sends no signal. Otherwise only marks differ, so the rows are marked in
  // place instead of rebuilt.
  if (next == selection_) return;
  selection_ = next;
  rows_.setSelected(selection_.ids);
  emit selectionChanged();
}

void AlbumViewState::clearSelection() {
  if (selection_ == AlbumViewSelection{}) return;
  selection_ = {};
  rows_.setSelected({});
  emit selectionChanged();
}

// An empty list is ignored, so asking for a work the album does not hold leaves playback as it is.
void AlbumViewState::setTracks(std::vector<Track> tracks, int index) {
  if (!container_ || tracks.empty()) return;
  platform::runDetached(container_->notifier(appStateProvider).setTracks(std::move(tracks), index),
                        QStringLiteral("Playing from the album page"));
}

void AlbumViewState::play() {
  if (album_) setTracks(album_->tracks.toVector(), 0);
}

void AlbumViewState::shuffle() {
  if (!album_) return;
  // A copy is shuffled, so the page keeps the album order.
  std::vector<Track> tracks = album_->tracks.toVector();
  std::mt19937 generator{std::random_device{}()};
  std::shuffle(tracks.begin(), tracks.end(), generator);
  setTracks(std::move(tracks), 0);
}

void AlbumViewState::playFromTrack(qint64 trackId) {
  if (!album_) return;
  std::vector<Track> tracks = album_->tracks.toVector();
  const auto it = std::find_if(tracks.begin(), tracks.end(),
                               [trackId](const Track& t) { return t.id == trackId; });
  if (it == tracks.end()) return;
  // Taken before `tracks` is moved away, since `it` points into that vector.
  const int index = int(it - tracks.begin());
  setTracks(std::move(tracks), index);
}

void AlbumViewState::playWork(const QString& work) {
  if (album_) setTracks(workTracks(album_->tracks.toVector(), work), 0);
}

QCoro::Task<void> AlbumViewState::toggleWorkCollapseAwaited() {
  if (!container_) co_return;
  QCoro::Task<void> update = container_->notifier(appStatePersistenceProvider)
                                 .updateValue([](const AppStatePersistenceData& d) {
                                   AppStatePersistenceData next = d;
                                   // Flips the stored value, not `collapseWorks_`: 1 becomes 0,
                                   // and 0 or any other number becomes 1. The page itself follows
                                   // through the settings subscription.
                                   next.collapseWorks = d.collapseWorks == 1 ? 0 : 1;
                                   return next;
                                 });
  co_await std::move(update);
}

void AlbumViewState::toggleWorkCollapse() {
  platform::runDetached(toggleWorkCollapseAwaited(), QStringLiteral("Collapsing the works"));
}

QVariantMap AlbumViewState::linkFilter(const QString& extractor, const QString& value) const {
  const auto kind = aggregateExtractorFromName(extractor);
  // An unknown kind name gives a filter with limit 0, and `value` is not used.
  if (!kind) return albumsFilterToVariant(AlbumsFilter{.limit = 0});
  return albumsFilterToVariant(albumFilter(*kind, value));
}

}  // namespace sorvella
