/*
 * Turns the scan, location, watch-problem and statistics providers into values QML can show, and
 * passes the page's commands to the notifiers. Each state object subscribes in its constructor,
 * stores what its handler receives and emits changed; the getters then build texts and rows from
 * the stored copy. Except for the scan state, a handler compares first and stays silent when the
 * result is the same. Commands that return a task are started detached, so no member is updated
 * from their results.
 */
#include "features/library/library_screen_state.h"

#include <QUrl>
#include <cmath>
#include <stdexcept>

#include "core/format.h"
#include "core/number_format.h"
#include "features/shared/dialogs.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/services.h"
#include "platform/reactive/qml_container.h"
#include "providers/library_locations.h"
#include "providers/scanning.h"
#include "providers/watch_problems.h"

namespace sorvella {

// ------------------------------------------------------------------------ scan controls

LibraryScanControlsState::LibraryScanControlsState(QObject* parent,
                                                   platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {
  // Without a container nothing is subscribed: the getters work on the members' initial values and
  // the commands do nothing.
  if (!container_) return;
  scanSubscription_ = container_->listen(
      scanningProvider,
      [this](const auto&, const ScanState& next) {
        // Stored without a comparison, so changed fires for each state delivered; the progress and
        // the error texts are computed from this copy.
        scan_ = next;
        emit changed();
      },
      true);
  locationsSubscription_ = container_->listen(
      libraryLocationsProvider,
      [this](const auto&, const platform::AsyncValue<QList<LibraryLocation>>& next) {
        // None while loading.
        const bool any = next.hasData() && !next.value()->isEmpty();
        // Only the step between no location and at least one counts: going from two locations to
        // three emits nothing.
        if (any == hasLocations_) return;
        hasLocations_ = any;
        emit changed();
      },
      true);
  watchSubscription_ = container_->listen(
      watchProblemsProvider,
      [this](const auto&, const QList<WatchProblem>& next) {
        // Problems are reduced to their texts before the comparison, so two lists that read the
        // same count as unchanged.
        QStringList lines;
        for (const WatchProblem& problem : next) lines << problem.text();
        if (lines == watchProblems_) return;
        watchProblems_ = lines;
        emit changed();
      },
      true);
}

QString LibraryScanControlsState::errorCountText() const {
  return QString::number(scan_.errors.size()) + QStringLiteral(" scan error(s):");
}

QString LibraryScanControlsState::errorSummary() const {
  if (scan_.errors.isEmpty()) return {};
  return scan_.errors.first().path + QStringLiteral(" and others");
}

QStringList LibraryScanControlsState::errorPaths() const {
  QStringList paths;
  paths.reserve(scan_.errors.size());
  for (const ErrorTrackScanResult& error : scan_.errors) paths << error.path;
  return paths;
}

// The share of the scan already done: with 200 files in total and 50 remaining it is 1 - 50/200 =
// 0.75. A total of 0 gives an invalid QVariant, which avoids the division by zero and lets the
// view tell "no figure" from 0.0.
QVariant LibraryScanControlsState::progress() const {
  if (scan_.scanTotal == 0) return {};
  return 1.0 - double(scan_.scanRemaining) / double(scan_.scanTotal);
}

// Both scans go through scanAllFiles and differ only in its flag: true here, false in scan().
void LibraryScanControlsState::fullScan() {
  if (container_)
    platform::runDetached(container_->notifier(scanningProvider).scanAllFiles(true),
                          QStringLiteral("Full scan"));
}

void LibraryScanControlsState::scan() {
  if (container_)
    platform::runDetached(container_->notifier(scanningProvider).scanAllFiles(false),
                          QStringLiteral("Scan"));
}

void LibraryScanControlsState::cancelScan() {
  if (container_) container_->notifier(scanningProvider).cancelScan();
}

// ------------------------------------------------------------------------ locations

LibraryLocationsState::LibraryLocationsState(QObject* parent,
                                             platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {
  if (!container_) return;
  subscription_ = container_->listen(
      libraryLocationsProvider,
      [this](const auto&, const platform::AsyncValue<QList<LibraryLocation>>& next) {
        // A first load has nothing to show yet, so the rows stay as they are. A reload that still
        // carries its value passes on, and an error without a value goes through with empty rows,
        // which clears the list.
        if (next.isLoading() && !next.hasValue()) return;
        QVariantList rows;
        if (next.hasValue()) {
          for (const LibraryLocation& location : *next.value()) {
            rows.append(QVariantMap{{QStringLiteral("id"), location.id},
                                    {QStringLiteral("path"), shownPath(location.path)}});
          }
        }
        if (rows == locations_) return;
        locations_ = rows;
        emit changed();
      },
      true);
}

// Shortens paths on Android's shared storage: "/storage/emulated/0/Music" is shown as "Music". The
// trailing slash is part of the prefix, so the bare root without it is shown in full. The result
// is for display only; commands use the row's id.
QString LibraryLocationsState::shownPath(const QString& path) {
  static const QString mobileRoot = QStringLiteral("/storage/emulated/0/");
  return path.startsWith(mobileRoot) ? path.mid(mobileRoot.size()) : path;
}

void LibraryLocationsState::addLocation() {
  if (container_) {
    platform::runDetached(container_->notifier(libraryLocationsProvider).addLocation(),
                          QStringLiteral("Add Location"));
  }
}

void LibraryLocationsState::removeLocation(qint64 id) {
  if (!container_) return;
  // deleteLocation yields an int, while the task passed on here yields nothing, so a small
  // coroutine awaits it and drops the number. The task comes in as a parameter, not a capture:
  // parameters live in the coroutine's frame, whereas the lambda itself is gone after this
  // statement.
  platform::runDetached(
      [](QCoro::Task<int> remove) -> QCoro::Task<void> {
        co_await std::move(remove);
      }(container_->notifier(libraryLocationsProvider).deleteLocation(id)),
      QStringLiteral("Remove location"));
}

// ------------------------------------------------------------------------ content

LibraryContentState::LibraryContentState(QObject* parent, platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {
  if (!container_) return;
  subscription_ = container_->listen(
      libraryStatsProvider,
      [this](const auto&, const platform::AsyncValue<LibraryStats>& next) {
        // While loading again, the last figures stay.
        std::optional<LibraryStats> shown = next.hasValue() ? next.value() : stats_;
        // An update without a value, an error included, has fallen back on stats_ and ends here
        // without a signal.
        if (shown == stats_) return;
        stats_ = std::move(shown);
        emit changed();
      },
      true);
}

// Rounds to the nearest whole number, halves away from zero: 191.5 becomes "192".
QString LibraryContentState::bitrateText(double bitrate) {
  return QString::number(qint64(std::round(bitrate)));
}

// The formats come from countByFormat alone. One that is missing from the size or bitrate map
// still gets its row, with that map's default value.
QVariantList LibraryContentState::formatRows() const {
  QVariantList rows;
  if (!stats_) return rows;
  for (const QString& format : stats_->countByFormat.keys()) {
    rows.append(QVariantMap{
        {QStringLiteral("format"), format},
        {QStringLiteral("files"), formatCount(stats_->countByFormat.value(format))},
        {QStringLiteral("size"), toHumanReadableFileSize(stats_->sizeByFormat.value(format))},
        {QStringLiteral("bitrate"), bitrateText(stats_->bitrateByFormat.value(format))},
    });
  }
  return rows;
}

QVariantMap LibraryContentState::totalRow() const {
  // Stands in until figures arrive, so the total row is there from the start while formatRows is
  // still empty. It is a named local because s may refer to it until the return.
  const LibraryStats none;
  const LibraryStats& s = stats_ ? *stats_ : none;
  return {{QStringLiteral("files"), formatCount(s.totalCount)},
          {QStringLiteral("size"), toHumanReadableFileSize(s.totalSize)},
          {QStringLiteral("bitrate"), bitrateText(s.totalBitrate)}};
}

QVariantList LibraryContentState::countRows() const {
  const LibraryStats none;
  const LibraryStats& s = stats_ ? *stats_ : none;
  const auto row = [](const char* label, qint64 value) {
    return QVariantMap{{QStringLiteral("label"), QString::fromLatin1(label)},
                       {QStringLiteral("value"), formatCount(value)}};
  };
  return {row("albums", s.countAlbums), row("artists", s.countArtists),
          row("genres", s.countGenres), row("labels", s.countLabels)};
}

// ------------------------------------------------------------------------ adding music

void AddMusicInstructions::openSyncAppPage() {
  QUrl url(QString::fromUtf8(SORVELLA_MAKER_SITE_URL));
  if (url.isEmpty()) {
    Dialogs::instance()->notify(notInThisBuild(QStringLiteral("The SorvellaSync app's page")));
    return;
  }
  // Replaces a path or fragment the setting may already have, so the address ends in
  // "/sorvella#sync" either way.
  url.setPath(QStringLiteral("/sorvella"));
  url.setFragment(QStringLiteral("sync"));
  runTelling(
      [](QUrl page) -> QCoro::Task<void> {
        // Built before the host check and the wait, so both failures below throw the same message
        // with the full address.
        const std::runtime_error failed(("Could not launch " + page.toString()).toStdString());
        // A setting that is not empty can still lack a host, for example when it was written
        // without a scheme; it fails here before the links service is asked.
        if (page.host().isEmpty()) throw failed;
        auto open = platform::linksService().openUrl(page);
        const bool opened = co_await std::move(open);
        if (!opened) throw failed;
      }(url),
      QStringLiteral("Sync app page"));
}

}  // namespace sorvella
