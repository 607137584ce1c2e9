/*
 * Translates tag kinds to names and back through one table.
 */
#include "state/aggregate_extractor.h"

#include <iterator>

namespace sorvella {

namespace {

// Must keep the order of the enum: nameOf indexes it by value, and the reverse lookup casts the
// index back.
constexpr const char* kExtractorNames[] = {"albumArtists", "allArtists", "artists", "composers",
                                           "genres",       "performers", "labels",  "years"};

}  // namespace

QString nameOf(AggregateExtractor extractor) {
  return QString::fromLatin1(kExtractorNames[int(extractor)]);
}

QString toString(AggregateExtractor extractor) {
  return "AggregateExtractor." + nameOf(extractor);
}

// Case counts: "years" is found, "Years" gives none.
std::optional<AggregateExtractor> aggregateExtractorFromName(const QString& name) {
  for (int i = 0; i < int(std::size(kExtractorNames)); ++i) {
    if (name == QLatin1String(kExtractorNames[i])) return AggregateExtractor(i);
  }
  return std::nullopt;
}

}  // namespace sorvella
