/*
 * Binds the search screen to two providers, one for the query and one for its results. Gestures
 * don't touch the local copy: typing and type choices go to the query provider, and the new query
 * comes back through a subscription that stores it and emits the signals. Results arrive the same
 * way and replace the shown ones on success, while a failure leaves them in place. Playing and
 * opening a result work from what the screen hands back, a track id, an album value or a name.
 * Without a container the object stays empty and gestures that need one do nothing.
 */
#include "features/global_search/global_search_state.h"

#include <QVariantMap>

#include "core/log.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "providers/aggregates.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/tracks.h"

namespace sorvella {

GlobalSearchState::GlobalSearchState(QObject* parent) : GlobalSearchState(nullptr, parent) {}

GlobalSearchState::GlobalSearchState(platform::ProviderContainer* container, QObject* parent)
    : QObject(parent), container_(platform::containerForQml(container)) {
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral("GlobalSearchState: no provider container");
    return;
  }
  querySub_ = container_->listen(
      globalSearchQueryProvider,
      [this](const auto&, const GlobalSearchQueryState& next) {
        query_ = next;
        emit queryChanged();
        // The no-matches message follows the text at once.
        emit resultsChanged();
      },
      true);
  resultsSub_ = container_->listen(
      globalSearchProvider,
      [this](const auto&, const platform::AsyncValue<GlobalSearchResults>& next) {
        onResults(next);
      },
      true);
}

// The subscriptions are declared last in the class, so they are destroyed before the query and
// results that their callbacks write to.
GlobalSearchState::~GlobalSearchState() = default;

// The error is tested first, so a value that has an error counts as failed whatever else it
// carries. A value with neither error nor data changes nothing here, but the signal still goes
// out.
void GlobalSearchState::onResults(const platform::AsyncValue<GlobalSearchResults>& value) {
  if (value.hasError()) {
    // The previous results (none before the first ones came) stay under the failure.
    if (!failed_)
      qCCritical(lcUi).noquote() << QStringLiteral("The search failed: ") + value.errorText();
    // Set after the check above, so of several failures in a row just the first is logged. A
    // success clears it, and the next failure is logged again.
    failed_ = true;
  } else if (value.hasData()) {
    failed_ = false;
    results_ = *value.value();
  }
  emit resultsChanged();
}

// Walks the enum instead of the chosen set, so the names come in declaration order.
QStringList GlobalSearchState::resultTypes() const {
  QStringList out;
  for (int i = 0; i < kGlobalSearchResultTypeCount; ++i) {
    if (query_.resultTypes.contains(GlobalSearchResultType(i)))
      out << nameOf(GlobalSearchResultType(i));
  }
  return out;
}

QStringList GlobalSearchState::allResultTypes() const {
  QStringList out;
  for (int i = 0; i < kGlobalSearchResultTypeCount; ++i) out << nameOf(GlobalSearchResultType(i));
  return out;
}

QVariantList GlobalSearchState::albums() const {
  QVariantList out;
  for (const Album& a : results_.albums) out << QVariant::fromValue(a);
  return out;
}

QVariantList GlobalSearchState::tracks() const {
  QVariantList out;
  for (const Track& t : results_.tracks) {
    out << QVariantMap{{QStringLiteral("id"), t.id},
                       {QStringLiteral("title"), t.title.text()},
                       {QStringLiteral("artist"), t.artist.text()},
                       {QStringLiteral("location"), int(t.location)},
                       {QStringLiteral("path"), t.path.text()}};
  }
  return out;
}

bool GlobalSearchState::noMatches() const {
  // A failed search shows what it has, as a search that found nothing: the user can do nothing
  // about the failure, and the cause is logged.
  return !query_.search.trimmed().isEmpty() && results_.isEmpty();
}

void GlobalSearchState::setSearch(const QString& text) {
  if (container_) container_->notifier(globalSearchQueryProvider).updateQuery(std::nullopt, text);
}

// At most one type is passed on. With "albums" chosen, "albums" again gives the empty set, which
// stands for all types, while "tracks" gives a set of just that one. A name that is no type also
// gives the empty set.
void GlobalSearchState::toggleResultType(const QString& type) {
  if (!container_) return;
  const auto chosen = globalSearchResultTypeFromName(type);
  QSet<GlobalSearchResultType> next;
  if (chosen && !query_.resultTypes.contains(*chosen)) next.insert(*chosen);
  container_->notifier(globalSearchQueryProvider).updateQuery(next, std::nullopt);
}

void GlobalSearchState::reset() {
  if (!container_) return;
  container_->invalidate(globalSearchQueryProvider);
  // Invalidated as well, so the results are computed again even if the query already was at its
  // defaults.
  container_->invalidate(globalSearchProvider);
}

void GlobalSearchState::playTrack(qint64 trackId) {
  if (!container_) return;
  const auto catalogue = container_->read(tracksProvider);
  if (!catalogue.hasData()) return;
  const Track* t = catalogue.value()->tracksById.find(trackId);
  // An id that has left the catalogue since the search is ignored. The track is copied into the
  // new queue, so the pointer is not needed beyond this call.
  if (!t) return;
  platform::runDetached(container_->notifier(appStateProvider).setTracks({*t}),
                        QStringLiteral("Playing a search result"));
}

void GlobalSearchState::playAlbum(const QVariant& album) {
  // QML can pass any value here; without the check, one that is no album would turn into a
  // default-constructed Album and be played.
  if (!container_ || !album.canConvert<Album>()) return;
  platform::runDetached(container_->notifier(appStateProvider).playAlbum(album.value<Album>()),
                        QStringLiteral("Playing a search result"));
}

QVariantMap GlobalSearchState::namePage(const QString& kind, const QString& name) const {
  QVariantMap page{{QStringLiteral("title"), name},
                   {QStringLiteral("showSortButton"), false},
                   {QStringLiteral("groupByYear"), false}};
  AlbumsFilter filter;
  if (kind == u"artists") {
    filter.artists = TextSet::of({name});
  } else if (const auto extractor = aggregateExtractorFromName(kind)) {
    filter = albumFilter(*extractor, name);
  } else {
    qCCritical(lcUi).noquote() << QStringLiteral("No album filter for search results of kind ") +
                                      kind;
    // The filter names no artist or group at this point, so its limit is set to 0 instead of
    // handing over an unrestricted one.
    filter.limit = 0;
  }
  page.insert(QStringLiteral("filter"), albumsFilterToVariant(filter));
  return page;
}

}  // namespace sorvella
