/*
 * Builds the menu for a group of tracks and carries out what is chosen from it.
 * TrackActions::build must come first: it copies the tracks out of the catalogue, makes the
 * entries and subscribes to the collections, and the commands then work on those copies. The
 * invokable methods start detached coroutines, which can outlast the menu object, so what is
 * needed after a wait is held in locals. Free functions work out the entries, the collection marks
 * and the ratings from the tracks alone.
 */
#include "features/shared/track_actions.h"

#include <algorithm>
#include <random>

#include "core/log.h"
#include "core/paths.h"
#include "core/tagged_properties.h"
#include "db/track_io.h"
#include "db/track_ratings.h"
#include "features/root/root_navigation.h"
#include "features/shared/dialogs.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "providers/aggregates.h"
#include "providers/app_state_persistence.h"
#include "providers/lookups.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/tracks.h"

namespace sorvella {

namespace {

// Indexed by the value of TrackAction in both directions, so the order must match the enum
// exactly: entry 3 is "playLast" and TrackAction(3) is playLast. A new action needs its name at
// the same position.
constexpr const char* kActionNames[] = {"play",      "shuffle",     "playNext",  "playLast",
                                        "rating",    "collections", "goToAlbum", "goToArtist",
                                        "goToLabel", "goToGenre",   "reveal"};

std::optional<TrackAction> actionFromName(const QString& name) {
  for (int i = 0; i < int(std::size(kActionNames)); ++i) {
    if (name == QLatin1String(kActionNames[i])) return TrackAction(i);
  }
  return std::nullopt;
}

// Text made only of spaces counts as missing, so it yields no "Go to" entry.
bool presentAndNotBlank(const std::optional<QString>& text) {
  return text && !text->trimmed().isEmpty();
}

// An album grid of the "Go to" entries: newest first, without sort button or year groups.
QVariantMap albumGridPage(const QString& title, const AlbumsFilter& filter) {
  return {{QStringLiteral("title"), title},
          {QStringLiteral("filter"), albumsFilterToVariant(filter)},
          {QStringLiteral("showSortButton"), false},
          {QStringLiteral("groupByYear"), false}};
}

qint64 starsOf(const Track& t) {
  return TrackRatings::scaledRating(t).value_or(0);
}

}  // namespace

const platform::Provider<RevealFiles> trackRevealProvider =
    platform::Provider<RevealFiles>::keepAlive("trackRevealProvider", [](platform::Ref&) {
      return RevealFiles([](QStringList paths) { return openFilesInFinder(std::move(paths)); });
    });

QString nameOf(TrackAction action) {
  return QLatin1String(kActionNames[int(action)]);
}

QList<TrackActionEntry> buildAlbumMenuItems(std::span<const Track> tracks,
                                            const TrackMenuOptions& options) {
  QList<TrackActionEntry> out;
  if (tracks.empty()) return out;
  const Track& first = tracks.front();
  // The tags gather values from all the tracks, while the label and genre entries below are
  // decided by the first track alone.
  const TaggedProperties tags = TaggedProperties::fromTracks(tracks, options.splitCharacters);

  out.append({TrackAction::play, QStringLiteral("Play"), 0xE037, true, {}});
  // Shuffling a single track would do the same as playing it.
  if (tracks.size() > 1)
    out.append({TrackAction::shuffle, QStringLiteral("Shuffle"), 0xE043, false, {}});
  out.append({TrackAction::playNext, QStringLiteral("Play next"), 0xE05F, false, {}});
  out.append({TrackAction::playLast, QStringLiteral("Play last"), 0xE16D, false, {}});
  out.append({TrackAction::rating, QString(), 0xF09A, false, {}});
  out.append({TrackAction::collections, QStringLiteral("Collections"), 0xE03B, false, {}});
  if (options.albumPage)
    out.append({TrackAction::goToAlbum, QStringLiteral("Go to album"), 0xE019, false, {}});
  const QStringList artists = tags.allArtists.values();
  // The title joins all the artists for reading, while the filter gets them as separate values.
  // Two artists A and B give the title "A, B" and a filter on A and B.
  out.append({TrackAction::goToArtist, QStringLiteral("Go to artist"), 0xF0D3, false,
              albumGridPage(artists.join(QStringLiteral(", ")),
                            AlbumsFilter{.artists = TextSet::of(artists)})});
  if (presentAndNotBlank(first.label)) {
    out.append(
        {TrackAction::goToLabel, QStringLiteral("Go to label"), 0xE893, false,
         albumGridPage(*first.label, albumFilter(AggregateExtractor::labels, *first.label))});
  }
  // The title is the first track's genre text as stored; the filter takes the split genres of all
  // the tracks.
  if (presentAndNotBlank(first.genre)) {
    out.append(
        {TrackAction::goToGenre, QStringLiteral("Go to genre"), 0xE851, false,
         albumGridPage(*first.genre, AlbumsFilter{.genres = TextSet::of(tags.genres.values())})});
  }
  out.append({TrackAction::reveal, QStringLiteral("Reveal in finder"), 0xE2C7, false, {}});
  return out;
}

QList<CollectionChoice> collectionChoices(const PlaylistsMap& collections,
                                          std::span<const Track> tracks) {
  QList<CollectionChoice> out;
  out.reserve(collections.size());
  for (const PlaylistWithTracks& c : collections) {
    const bool marked = std::any_of(tracks.begin(), tracks.end(),
                                    [&c](const Track& t) { return c.trackIds.contains(t.id); });
    out.append({c.playlist.id, c.playlist.title, marked});
  }
  return out;
}

int shownRating(std::span<const Track> tracks) {
  if (tracks.empty()) return 0;
  qint64 sum = 0;
  for (const Track& t : tracks) sum += starsOf(t);
  // Integer division rounds down: 4, 4 and an unrated track give 8 / 3 = 2. The empty case has
  // returned above, so the divisor is never zero.
  return int(sum / qint64(tracks.size()));
}

std::optional<int> ratingAfterClick(std::span<const Track> tracks, int star) {
  // An unrated track has no value and so never equals `star`. Clicking 4 on tracks rated 4 and 4
  // clears both; clicking 4 on a 4 and an unrated track stores 4 on both. The empty check matters
  // because all_of is true for an empty range.
  const bool allHaveIt =
      !tracks.empty() && std::all_of(tracks.begin(), tracks.end(), [star](const Track& t) {
        return TrackRatings::scaledRating(t) == star;
      });
  if (allHaveIt) return std::nullopt;
  return star;
}

// --- TrackActions ------------------------------------------------------------------------------

TrackActions::TrackActions(QObject* parent) : TrackActions(nullptr, parent) {}

TrackActions::TrackActions(platform::ProviderContainer* container, QObject* parent)
    : QObject(parent), container_(platform::containerForQml(container)) {
  // A missing container is only logged; build then leaves the menu empty and the coroutines return
  // early.
  if (!container_)
    qCCritical(lcUi).noquote() << QStringLiteral("TrackActions: no provider container");
}

// Coroutines that hold a copy of this shared flag can still read it after the object has gone,
// which is how goToAlbum learns not to go on.
TrackActions::~TrackActions() {
  *alive_ = false;
}

void TrackActions::setTrackIds(const QVariantList& ids) {
  // Stops a repeated assignment of the same list from signalling. A new list does not touch the
  // built tracks until the next build.
  if (ids == trackIds_) return;
  trackIds_ = ids;
  emit trackIdsChanged();
}

void TrackActions::build() {
  tracks_.clear();
  entries_.clear();
  collections_.clear();
  // The old subscription goes before the new tracks are taken, so it cannot deliver marks into a
  // half-built menu.
  collectionsSub_ = {};
  if (!watching_) {
    watching_ = true;
    emit watchingChanged();
  }
  if (container_) {
    // While the catalogue reloads, the tracks as last loaded.
    const auto catalogue = container_->read(tracksProvider);
    if (catalogue.value()) {
      const TrackMap& byId = catalogue.value()->tracksById;
      tracks_.reserve(size_t(trackIds_.size()));
      for (const QVariant& id : trackIds_) {
        // The tracks are copied in the order of the ids, so later catalogue changes do not alter
        // an open menu. An id listed twice gives the track twice.
        if (const Track* t = byId.find(id.toLongLong())) tracks_.push_back(*t);
      }
    }
    TrackMenuOptions options;
    const auto& settings = container_->read(appStatePersistenceProvider);
    if (settings.value()) options.splitCharacters = splitCharacters(*settings.value());
    // An empty page address means there is no album page to open, and the entry is then left out.
    options.albumPage = !pageUrlOf(QStringLiteral("albumView")).isEmpty();
    // Must be filled before listening starts, because showCollections ignores values while there
    // are no entries.
    entries_ = buildAlbumMenuItems(tracks_, options);
    // The marks follow the collections while the menu is open: a command chosen from it, or
    // a scan, changes them under it.
    collectionsSub_ = container_->listen(
        playlistsProvider,
        [this](const auto&, const platform::AsyncValue<PlaylistsMap>& next) {
          showCollections(next);
        },
        true);
  }
  emit entriesChanged();
}

void TrackActions::setWatching(bool watching) {
  if (watching == watching_) return;
  watching_ = watching;
  // Ends the updates of the marks; the subscription itself is made in build.
  if (!watching_) collectionsSub_ = {};
  emit watchingChanged();
}

void TrackActions::showCollections(const platform::AsyncValue<PlaylistsMap>& value) {
  // None while the collections load for the first time; a reload keeps the last ones.
  if (!value.hasValue() || entries_.isEmpty()) return;
  QList<CollectionChoice> next = collectionChoices(*value.value(), tracks_);
  // A change that leaves titles, order and marks as they were causes no signal, so the open menu
  // is not refreshed for nothing.
  if (next == collections_) return;
  collections_ = std::move(next);
  emit entriesChanged();
}

QVariantList TrackActions::entries() const {
  QVariantList out;
  out.reserve(entries_.size());
  for (const TrackActionEntry& e : entries_) {
    out.append(QVariantMap{{QStringLiteral("action"), nameOf(e.action)},
                           {QStringLiteral("label"), e.label},
                           {QStringLiteral("icon"), e.icon},
                           {QStringLiteral("filled"), e.filledIcon}});
  }
  return out;
}

QVariantList TrackActions::collections() const {
  QVariantList out;
  out.reserve(collections_.size());
  for (const CollectionChoice& c : collections_) {
    out.append(QVariantMap{{QStringLiteral("id"), c.id},
                           {QStringLiteral("title"), c.title},
                           {QStringLiteral("marked"), c.marked}});
  }
  return out;
}

void TrackActions::createCollection() {
  // The wrapper drops the new collection's id, giving a task without a result. The object is
  // passed as a parameter because a captured `this` would be lost with the temporary lambda.
  platform::runDetached(
      [](TrackActions* self) -> QCoro::Task<void> {
        QCoro::Task<qint64> creating = self->createCollectionOfTracks();
        co_await std::move(creating);
      }(this),
      QStringLiteral("Creating a collection"));
}

void TrackActions::chooseCollection(qint64 id) {
  platform::runDetached(toggleCollection(id), QStringLiteral("Changing a collection"));
}

QCoro::Task<qint64> TrackActions::createCollectionOfTracks() {
  // 0 stands for "nothing was created".
  if (!container_ || tracks_.empty()) co_return 0;
  platform::ProviderContainer* container = container_;
  auto& navigation = container->notifier(rootNavigationProvider);
  // Comes before the section is read, because closing the upper pages can change which section is
  // current.
  navigation.popToFirstRoute();
  const NavigationKey section = container->read(rootNavigationProvider);
  QCoro::Task<qint64> creating = container->notifier(playlistsProvider).create(tracks_);
  const qint64 id = co_await std::move(creating);
  // The page opens where the user was when they asked, even when this menu has gone since.
  navigation.pushViewOnto(section, pageUrlOf(QStringLiteral("playlistView")),
                          {{QStringLiteral("playlistId"), id}});
  co_return id;
}

QCoro::Task<void> TrackActions::toggleCollection(qint64 id) {
  if (!container_ || tracks_.empty()) co_return;
  platform::ProviderContainer* container = container_;
  // Copied before the wait, since the menu may be rebuilt or destroyed while the collections load.
  const std::vector<Track> tracks = tracks_;
  // The memberships as they are now, not as the menu last heard of them: a reload under way
  // (a scan, another command) is awaited.
  auto loading = container->readFuture(playlistsProvider);
  const PlaylistsMap current = co_await std::move(loading);
  const PlaylistWithTracks* collection = current.find(id);
  // The collection may have been deleted since the menu showed it.
  if (!collection) co_return;
  const bool marked = std::any_of(tracks.begin(), tracks.end(), [collection](const Track& t) {
    return collection->trackIds.contains(t.id);
  });
  auto& collections = container->notifier(playlistsProvider);
  // One member among the tracks is enough to choose removal: with three tracks of which one is in
  // the collection, the click removes; with none in it, all three are added.
  QCoro::Task<void> changing =
      marked ? collections.removeTracks(id, tracks) : collections.addTracks(id, tracks);
  co_await std::move(changing);
}

void TrackActions::trigger(const QString& action) {
  const auto a = actionFromName(action);
  if (!a) return;
  platform::runDetached(run(*a), QStringLiteral("Track action ") + action);
}

void TrackActions::rate(int star) {
  platform::runDetached(rateTracks(star), QStringLiteral("Rating tracks"));
}

QCoro::Task<void> TrackActions::rateTracks(int star) {
  if (!container_ || tracks_.empty()) co_return;
  QList<qint64> ids;
  ids.reserve(qsizetype(tracks_.size()));
  for (const Track& t : tracks_) ids << t.id;
  // The click is judged by the ratings the tracks had at build time, and one result goes to all
  // the ids in a single call.
  QCoro::Task<void> rating =
      container_->notifier(tracksProvider).setRating(ids, ratingAfterClick(tracks_, star));
  co_await std::move(rating);
}

QCoro::Task<void> TrackActions::run(TrackAction action) {
  if (!container_ || tracks_.empty()) co_return;
  const auto entry =
      std::find_if(entries_.begin(), entries_.end(),
                   [action](const TrackActionEntry& e) { return e.action == action; });
  // An action the menu does not offer is ignored, even when its name is valid: "shuffle" for a
  // single track does nothing.
  if (entry == entries_.end()) co_return;
  // Each case below reads the members before its wait and none after it, because the menu object
  // may be gone when the coroutine resumes. Keep to this when adding a case.
  auto& queue = container_->notifier(appStateProvider);
  switch (action) {
    case TrackAction::play: {
      QCoro::Task<void> playing = queue.setTracks(tracks_);
      co_await std::move(playing);
      break;
    }
    case TrackAction::shuffle: {
      // Shuffles a copy, so the built tracks keep their order for the other actions.
      std::vector<Track> shuffled = tracks_;
      std::mt19937 generator{std::random_device{}()};
      std::shuffle(shuffled.begin(), shuffled.end(), generator);
      QCoro::Task<void> playing = queue.setTracks(std::move(shuffled));
      co_await std::move(playing);
      break;
    }
    case TrackAction::playNext:
    case TrackAction::playLast: {
      QCoro::Task<void> inserting = queue.insertTracks(tracks_, action == TrackAction::playNext
                                                                    ? TrackInsertion::atCurrentIndex
                                                                    : TrackInsertion::atEnd);
      co_await std::move(inserting);
      break;
    }
    // These two open controls of their own and are carried out by rate, chooseCollection and
    // createCollection.
    case TrackAction::rating:
    case TrackAction::collections:
      break;
    case TrackAction::goToAlbum: {
      QCoro::Task<void> going = goToAlbum(tracks_.front().id);
      co_await std::move(going);
      break;
    }
    case TrackAction::goToArtist:
    case TrackAction::goToLabel:
    case TrackAction::goToGenre:
      // Nothing has been awaited since the entry was found, so the iterator still points into the
      // current entries.
      container_->notifier(rootNavigationProvider)
          .pushView(pageUrlOf(QStringLiteral("albumGrid")), entry->page);
      break;
    case TrackAction::reveal: {
      QStringList paths;
      paths.reserve(qsizetype(tracks_.size()));
      for (const Track& t : tracks_) paths << Paths::resolvedPath(TrackIO::media(t));
      QCoro::Task<void> revealing = container_->read(trackRevealProvider)(std::move(paths));
      co_await std::move(revealing);
      break;
    }
  }
}

QCoro::Task<void> TrackActions::goToAlbum(qint64 trackId) {
  // A copy of the pointer, not a look at the member, since `this` may no longer exist after the
  // wait. The container is held in a local for the same reason.
  const std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer* container = container_;
  const auto member = albumProvider(trackId);
  auto read = container->readFuture(member);
  const Album album = co_await std::move(read);
  // The menu's owner may be gone by now (its row scrolled away or its page closed).
  if (!*alive) co_return;
  container->notifier(rootNavigationProvider)
      .pushView(pageUrlOf(QStringLiteral("albumView")),
                {{QStringLiteral("album"), QVariant::fromValue(album)}});
}

}  // namespace sorvella
