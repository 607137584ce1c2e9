// The values of one album tag kind with their album counts, and the classical works of the
// catalogue: the lists behind the artists, composers, genres, labels, years and works screens.
#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "platform/reactive/reactive.h"
#include "providers/lookups.h"
#include "state/aggregate_extractor.h"
#include "state/album.h"
#include "state/albums_filter.h"
#include "state/classical_work.h"

namespace sorvella {

// The album's tag texts of the kind, in the set's order.
const QStringList& extractValue(AggregateExtractor extractor, const Album& album);
// The albums of one value, latest year first.
AlbumsFilter albumFilter(AggregateExtractor extractor, const QString& value);
// The albums of one aggregate entry: those of its value, or, for the entry without a value,
// those that have no value of the kind; latest year first.
AlbumsFilter albumFilterOfEntry(AggregateExtractor extractor, const std::optional<QString>& value);

struct AggregateCount {
  Q_GADGET
  Q_PROPERTY(qint64 count MEMBER count CONSTANT)
  Q_PROPERTY(QVariant value READ valueVariant CONSTANT)

 public:
  qint64 count = 1;
  std::optional<QString> value;  // none: the albums without a value of the kind

  bool operator==(const AggregateCount&) const = default;
  QString toString() const;

 private:
  QVariant valueVariant() const { return value ? QVariant(*value) : QVariant(); }
};

using AggregateCounts = QList<AggregateCount>;

struct FilteredAggregateQuery {
  AggregateExtractor extractor = AggregateExtractor::allArtists;
  QString query;

  bool operator==(const FilteredAggregateQuery&) const = default;
  QString toString() const;
  friend size_t qHash(const FilteredAggregateQuery& q, size_t seed = 0) {
    return qHashMulti(seed, int(q.extractor), q.query);
  }
};

// Counting and sorting behind the providers, for albums in catalogue order.
AggregateCounts aggregateAlbums(const QList<const Album*>& albums, AggregateExtractor extractor);
// The list of a kind as shown: `aggregateAlbums`, years reversed (latest first, none last).
AggregateCounts aggregatesOf(const AlbumMap& albums, AggregateExtractor extractor);
// Entries whose value contains the query (lower-cased, untrimmed); a blank query keeps all.
AggregateCounts filterAggregates(const AggregateCounts& counts, const QString& query);
// Distinct works of tracks that have both a work and a composer, sorted by work.
QList<ClassicalWork> worksOf(const TrackMap& tracks);

QCoro::Task<AggregateCounts> buildAggregates(platform::Ref& ref,
                                             const AggregateExtractor& extractor);
QCoro::Task<AggregateCounts> buildFilteredAggregates(platform::Ref& ref,
                                                     const FilteredAggregateQuery& query);
QCoro::Task<QList<ClassicalWork>> buildWorks(platform::Ref& ref);

// One member per kind, kept for the run.
inline const auto aggregatesProvider =
    platform::FutureProviderFamily<AggregateCounts, AggregateExtractor>::keepAlive(
        "aggregatesProvider", &buildAggregates);

inline const auto filteredAggregatesProvider =
    platform::FutureProviderFamily<AggregateCounts, FilteredAggregateQuery>::autoDispose(
        "filteredAggregatesProvider", &buildFilteredAggregates);

inline const auto worksProvider =
    platform::FutureProvider<QList<ClassicalWork>>::autoDispose("worksProvider", &buildWorks);

}  // namespace sorvella

Q_DECLARE_METATYPE(sorvella::AggregateCount)

template <>
struct std::hash<sorvella::FilteredAggregateQuery> {
  size_t operator()(const sorvella::FilteredAggregateQuery& q) const noexcept { return qHash(q); }
};
