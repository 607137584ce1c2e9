/*
 * Opens the two cover pages through the registered navigators and carries their work on
 * afterwards. A search page is pushed together with a receiver that waits for its finished signal
 * and starts embedding the chosen bytes into the given tracks. The full-screen state chains two
 * subscriptions, first the track and then the cover of that track, and folds both into one pair of
 * lookingUp and file. Missing containers, navigators or pages end an action quietly, while
 * embedding failures go to the log.
 */
#include "features/library/cover_art_pages.h"

#include <QPointer>
#include <QVariantMap>

#include "core/log.h"
#include "db/track_io.h"
#include "features/root/root_navigation.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "providers/file_write_failures.h"
#include "providers/lookups.h"
#include "providers/picture_writer.h"
#include "providers/track_art.h"
#include "providers/tracks.h"

namespace sorvella {

// The page is the QObject parent, so the receiver needs no other owner and is deleted with the
// page.
SearchResultReceiver::SearchResultReceiver(QObject* page, platform::ProviderContainer* container,
                                           QList<qint64> trackIds)
    : QObject(page), container_(container), trackIds_(std::move(trackIds)) {}

void SearchResultReceiver::onFinished(const QVariant& bytes) {
  if (!container_) return;
  // The task runs on after the page and this receiver are gone: bytes and ids are passed by value,
  // but the container by reference, so the container has to outlive the embedding.
  platform::runDetached(embedSearchedArt(*container_, bytes.toByteArray(), trackIds_),
                        QStringLiteral("Embedding a searched cover"));
}

CoverArtPages* CoverArtPages::create(QQmlEngine*, QJSEngine*) {
  return new CoverArtPages();
}

QString CoverArtPages::fullScreenPageUrl() const {
  return QStringLiteral("qrc:/Sorvella/features/library/CoverArtFullScreenView.qml");
}

QString CoverArtPages::searchPageUrl() const {
  return QStringLiteral("qrc:/Sorvella/features/library/CoverArtSearchView.qml");
}

void CoverArtPages::openFullScreen(qint64 trackId) {
  QObject* navigator = NavigatorRegistry::instance().globalNavigator();
  if (!navigator) return;
  const QVariant page(fullScreenPageUrl());
  const QVariant properties(QVariantMap{{QStringLiteral("trackId"), trackId}});
  QMetaObject::invokeMethod(navigator, "pushFullWindow", Q_ARG(QVariant, page),
                            Q_ARG(QVariant, properties));
}

void CoverArtPages::searchArt(const QString& artist, const QString& album,
                              const QVariantList& trackIds) {
  platform::ProviderContainer* container = platform::containerForQml();
  if (!container) return;
  QObject* navigator =
      NavigatorRegistry::instance().sectionNavigator(container->read(rootNavigationProvider));
  if (!navigator) return;
  const QVariant url(searchPageUrl());
  const QVariant properties(
      QVariantMap{{QStringLiteral("artist"), artist}, {QStringLiteral("album"), album}});
  QVariant pushed;
  // pushPage is a QML function, so its arguments and its result travel as QVariant. If the call
  // fails or returns no object, the page below is null and no receiver is made.
  QMetaObject::invokeMethod(navigator, "pushPage", Q_RETURN_ARG(QVariant, pushed),
                            Q_ARG(QVariant, url), Q_ARG(QVariant, properties));
  QObject* page = pushed.value<QObject*>();
  if (!page) return;
  QList<qint64> ids;
  for (const QVariant& id : trackIds) ids << id.toLongLong();
  auto* receiver = new SearchResultReceiver(page, container, std::move(ids));
  // The finished signal is declared in QML and has no C++ member to point to, hence the connection
  // by text. Its parameter has to remain a single QVariant, or the connection fails at run time
  // with just a warning.
  QObject::connect(page, SIGNAL(finished(QVariant)), receiver, SLOT(onFinished(QVariant)));
}

QCoro::Task<void> embedSearchedArt(platform::ProviderContainer& container, QByteArray bytes,
                                   QList<qint64> trackIds) {
  // Checked before the catalogue is read, so refused bytes cost no lookup and reach no file.
  if (const auto refusal = PictureWriter::refusalOf(bytes)) {
    qCCritical(lcCovers).noquote() << "The searched cover is not embedded: " + *refusal;
    co_return;
  }
  try {
    auto loading = container.readFuture(tracksProvider);
    const TracksState catalogue = co_await std::move(loading);
    QList<Track> tracks;
    for (qint64 id : trackIds) {
      // Ids the catalogue no longer holds are skipped. With ids 4, 5 and 6 and track 5 gone, two
      // tracks are written, and the failure message counts from two as well.
      if (const Track* track = catalogue.tracksById.find(id)) tracks << *track;
    }
    auto writing = container.notifier(pictureWriterProvider).setPicture(std::move(bytes), tracks);
    const WriteOutcome outcome = co_await std::move(writing);
    // Logs each file that kept its old picture.
    fileWriteFailureMessage(QStringLiteral("embed the searched cover in"), outcome, tracks.size());
  } catch (const std::exception& e) {
    qCCritical(lcCovers).noquote()
        << withError(QStringLiteral("Embedding the searched cover failed"), e);
  }
}

CoverArtFullScreenState::CoverArtFullScreenState(QObject* parent,
                                                 platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {}

void CoverArtFullScreenState::setState(bool lookingUp, QString file) {
  // Both lookups may report the same pair repeatedly; changed is emitted just when one of the two
  // values differs.
  if (lookingUp == lookingUp_ && file == file_) return;
  lookingUp_ = lookingUp;
  file_ = std::move(file);
  emit changed();
}

void CoverArtFullScreenState::setTrackId(qint64 id) {
  if (id == trackId_) return;
  trackId_ = id;
  emit trackIdChanged();
  // Both subscriptions of the previous track are dropped before the new lookup begins, so its
  // cover cannot turn up under the new id. The state returns to looking up with no file.
  art_ = {};
  track_ = {};
  setState(true, {});
  if (!container_) return;
  track_ = container_->listen(
      singleTrackProvider(id),
      [this](const auto&, const platform::AsyncValue<std::optional<Track>>& track) {
        if (!track.hasData()) {
          // A lookup that failed has nothing more to look up.
          setState(!track.hasError(), {});
          return;
        }
        const std::optional<Track>& found = *track.value();
        if (!found) {
          art_ = {};
          setState(false, {});
          return;
        }
        // Runs again whenever the track reports data, and the assignment replaces the earlier
        // cover subscription, so the cover follows a change of the track's stored path.
        art_ = container_->listen(
            trackArtProvider(TrackIO::media(*found)),
            [this](const auto&, const platform::AsyncValue<std::optional<QString>>& art) {
              if (!art.hasData()) {
                setState(!art.hasError(), {});
                return;
              }
              // A finished lookup without a cover becomes an empty file with lookingUp false,
              // which tells it apart from one still running.
              setState(false, art.value()->value_or(QString()));
            },
            true);
      },
      true);
}

}  // namespace sorvella
