/*
 * Runs the search and the image download as detached coroutines on an object that may be destroyed
 * while they wait. Both raise loading_ before asking the client and lower it last, and both take a
 * weak pointer to alive_ first, to learn after the wait whether the object still exists.
 */
#include "features/library/cover_art_search_state.h"

#include <QVariantMap>

#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

CoverArtSearchState::CoverArtSearchState(QObject* parent, platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {}

CoverArtSearchState::~CoverArtSearchState() {
  *alive_ = false;
}

// Keeps the order of covers_, since pickCover indexes that list.
QVariantList CoverArtSearchState::covers() const {
  QVariantList list;
  for (const AlbumCover& cover : covers_)
    list << QVariantMap{{QStringLiteral("small"), cover.small.url},
                        {QStringLiteral("large"), cover.large.url}};
  return list;
}

CoverArtSearchClient CoverArtSearchState::client() const {
  return CoverArtSearchClient(container_ ? container_->read(coverArtSearchConfigProvider)
                                         : CoverArtSearchConfig::fromBuildSettings());
}

void CoverArtSearchState::start() {
  platform::runDetached(fetchAlbumCovers(), QStringLiteral("Cover art search"));
}

QCoro::Task<void> CoverArtSearchState::fetchAlbumCovers() {
  const std::weak_ptr<bool> alive = alive_;
  loading_ = true;
  emit changed();
  // Kept in the coroutine's frame, because the awaited task is a member coroutine of this client.
  const CoverArtSearchClient searcher = client();
  auto searching = searcher.fetchAlbumCovers(artist_, album_);
  const CoverSearchOutcome outcome = co_await std::move(searching);
  // An expired pointer means the members are gone, so nothing below may touch them.
  if (alive.expired()) co_return;
  covers_ = outcome.covers;
  message_ = outcome.message;
  emit changed();
  loading_ = false;
  emit changed();
}

void CoverArtSearchState::pickCover(int index) {
  if (loading_ || index < 0 || index >= covers_.size()) return;
  platform::runDetached(download(covers_[index]), QStringLiteral("Cover art download"));
}

QCoro::Task<void> CoverArtSearchState::download(AlbumCover cover) {
  const std::weak_ptr<bool> alive = alive_;
  loading_ = true;
  emit changed();
  const CoverArtSearchClient downloader = client();
  auto fetching = downloader.download(cover);
  const std::optional<QByteArray> bytes = co_await std::move(fetching);
  if (alive.expired()) co_return;
  if (bytes) emit picked(*bytes);
  // A handler of picked may have destroyed this object, so the pointer is tested again before
  // loading_ is written.
  if (alive.expired()) co_return;
  loading_ = false;
  emit changed();
}

}  // namespace sorvella
