/*
 * Feeds two searchable lists, aggregate values with their album counts and classical works, and
 * plays a random performance of a listed work. AggregateListModel puts its filter into the
 * provider query and so subscribes anew for each changed text, while WorksListModel subscribes
 * once and filters the loaded works itself. In both, a new filter resets the model, whereas
 * changed data is merged into the rows by key. Loading keeps the rows shown, and a result without
 * data empties them.
 */
#include "features/albums/aggregate_list_model.h"

#include <QRandomGenerator>
#include <algorithm>
#include <utility>

#include "core/log.h"
#include "platform/channels/crash_reports.h"
#include "platform/models/keyed_list_diff.h"
#include "platform/reactive/qml_container.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/tracks.h"

namespace sorvella {

namespace {

// `work` is taken by value because the coroutine can outlive the caller's variable once it
// suspends. Waiting for the catalogue lets a request made during loading still play; without
// matching tracks, playback is left alone.
QCoro::Task<void> playWork(platform::ProviderContainer* container, ClassicalWork work,
                           quint32 pick) {
  auto loading = container->readFuture(tracksProvider);
  const TracksState catalogue = co_await std::move(loading);
  std::vector<Track> tracks = performanceOf(catalogue.tracksById, work, pick);
  if (tracks.empty()) co_return;
  co_await container->notifier(appStateProvider).setTracks(std::move(tracks));
}

}  // namespace

QList<ClassicalWork> filterWorks(const QList<ClassicalWork>& works, const QString& filter) {
  const QString lowered = filter.toLower();
  // A filter of fewer than two characters counts as none: "b" returns every work, "Ba" those whose
  // name contains "ba" in any letter case. The composer is not searched.
  if (lowered.size() < 2) return works;
  QList<ClassicalWork> out;
  for (const ClassicalWork& w : works) {
    if (w.work.toLower().contains(lowered)) out.append(w);
  }
  return out;
}

// Groups the work's tracks by album artist, or by artist where there is none, and treats each
// group as one performance. `artists` records the order of first appearance because a QHash has no
// dependable order, so equal input and `pick` choose the same group.
std::vector<Track> performanceOf(const TrackMap& tracks, const ClassicalWork& work, quint32 pick) {
  QList<QString> artists;
  QHash<QString, std::vector<Track>> groups;
  for (const Track& t : tracks) {
    if (t.work != work.work || t.composer != work.composer) continue;
    const QString artist = t.albumArtist.value_or(t.artist);
    auto it = groups.find(artist);
    if (it == groups.end()) {
      artists.append(artist);
      it = groups.insert(artist, {});
    }
    it->push_back(t);
  }
  if (artists.isEmpty()) return {};
  // With pick 7 and three artists the index is 1. The empty check above also prevents a modulo by
  // zero.
  std::vector<Track> chosen = groups.value(artists[qsizetype(pick % quint32(artists.size()))]);
  std::stable_sort(chosen.begin(), chosen.end(), [](const Track& a, const Track& b) {
    // Missing numbers count as 0 and so come first: the disc and track pairs (1, 2), (none, 5),
    // (1, 1) end up as (none, 5), (1, 1), (1, 2). Ties keep the catalogue's order.
    const auto ka = std::pair(a.discNumber.value_or(0), a.trackNumber.value_or(0));
    const auto kb = std::pair(b.discNumber.value_or(0), b.trackNumber.value_or(0));
    return ka < kb;
  });
  return chosen;
}

void AggregateListModel::componentComplete() {
  container_ = platform::containerForQml();
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral("AggregateListModel: no provider container");
    return;
  }
  if (const auto k = aggregateExtractorFromName(extractor_)) kind_ = *k;
  watch();
}

void AggregateListModel::watch() {
  if (!container_) return;
  sub_ = container_->listen(
      filteredAggregatesProvider(FilteredAggregateQuery{kind_, filter_}),
      [this](const auto&, const platform::AsyncValue<AggregateCounts>& v) {
        if (v.isLoading()) return;
        const qsizetype countBefore = rows_.size();
        AggregateCounts next = v.hasData() ? *v.value() : AggregateCounts();
        // Reads and clears the flag in one step, so only the first finished result after a new
        // filter resets the model. A loading state returns earlier and leaves the flag set.
        if (std::exchange(refilter_, false)) {
          beginResetModel();
          rows_ = std::move(next);
          endResetModel();
        } else {
          platform::applyKeyedList(*this, rows_, std::move(next), [](const AggregateCount& c) {
            // The first half of the key keeps a missing value apart from an empty one, which
            // value_or() alone would make equal.
            return std::pair(c.value.has_value(), c.value.value_or(QString()));
          });
        }
        if (rows_.size() != countBefore) emit countChanged();
      },
      true);
}

void AggregateListModel::setFilter(const QString& text) {
  if (text == filter_) return;
  filter_ = text;
  // Set before watch(), so that the new subscription's first result finds it. Before
  // componentComplete() there is no container, and the text is only stored for later.
  refilter_ = true;
  watch();
}

int AggregateListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant AggregateListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const AggregateCount& row = rows_[index.row()];
  switch (role) {
    case ValueRole:
      return row.value.value_or(QString());
    case HasValueRole:
      return row.value.has_value();
    case CountRole:
      return row.count;
  }
  return {};
}

QHash<int, QByteArray> AggregateListModel::roleNames() const {
  return {{ValueRole, "value"}, {HasValueRole, "hasValue"}, {CountRole, "albumCount"}};
}

void WorksListModel::componentComplete() {
  container_ = platform::containerForQml();
  if (!container_) {
    qCCritical(lcUi).noquote() << QStringLiteral("WorksListModel: no provider container");
    return;
  }
  sub_ = container_->listen(
      worksProvider,
      [this](const auto&, const platform::AsyncValue<QList<ClassicalWork>>& v) {
        if (v.isLoading()) return;
        loaded_ = v.hasData();
        works_ = v.hasData() ? *v.value() : QList<ClassicalWork>();
        refilter(false);
      },
      true);
}

void WorksListModel::refilter(bool newFilter) {
  QList<ClassicalWork> next = filterWorks(works_, filter_);
  if (newFilter) {
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
  } else {
    platform::applyKeyedList(*this, rows_, std::move(next),
                             [](const ClassicalWork& w) { return std::pair(w.composer, w.work); });
  }
  emit changed();
}

void WorksListModel::setFilter(const QString& text) {
  if (text == filter_) return;
  filter_ = text;
  refilter(true);
}

void WorksListModel::playRandomWork() {
  if (rows_.isEmpty() || !container_) return;
  // Draws from the filtered rows. bounded() excludes its upper limit, so five rows give an index
  // from 0 to 4; the second random number chooses the performance.
  const ClassicalWork work = rows_[QRandomGenerator::global()->bounded(rows_.size())];
  platform::runDetached(playWork(container_, work, QRandomGenerator::global()->generate()),
                        QStringLiteral("Playing a work"));
}

int WorksListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant WorksListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const ClassicalWork& row = rows_[index.row()];
  switch (role) {
    case WorkRole:
      return row.work;
    case ComposerRole:
      return row.composer;
  }
  return {};
}

QHash<int, QByteArray> WorksListModel::roleNames() const {
  return {{WorkRole, "work"}, {ComposerRole, "composer"}};
}

}  // namespace sorvella
