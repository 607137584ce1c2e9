// The album tag kinds that the aggregate lists count and that album filters can ask about.
#pragma once

#include <QString>
#include <optional>

namespace sorvella {

enum class AggregateExtractor {
  albumArtists,
  allArtists,
  artists,
  composers,
  genres,
  performers,
  labels,
  years
};

QString nameOf(AggregateExtractor extractor);    // "allArtists"
QString toString(AggregateExtractor extractor);  // "AggregateExtractor.allArtists"
std::optional<AggregateExtractor> aggregateExtractorFromName(const QString& name);

}  // namespace sorvella
