#include "core/tagged_properties.h"

#include <algorithm>

namespace sorvella {

const std::vector<TagTextCache::Part>& TagTextCache::partsOf(const QString& value) {
  auto it = parts_.find(value);
  if (it != parts_.end()) return it->second;
  scratch_.clear();
  splitter_.split(value, scratch_);
  std::vector<Part> parts;
  parts.reserve(scratch_.size());
  for (QStringView p : scratch_) {
    // A part that is the whole value shares its text.
    QString text = p.size() == value.size() ? value : p.toString();
    QString lowered = loweredOf(text);
    parts.push_back({std::move(text), std::move(lowered)});
  }
  return parts_.emplace(value, std::move(parts)).first->second;
}

const QString& TagTextCache::loweredOf(const QString& value) {
  auto it = lowered_.find(value);
  if (it != lowered_.end()) return it->second;
  return lowered_.emplace(value, value.toLower()).first->second;
}

const QString& TagTextCache::yearText(qint64 year) {
  auto it = years_.find(year);
  if (it != years_.end()) return it->second;
  return years_.emplace(year, QString::number(year)).first->second;
}

bool inAlbumOrder(const Track& a, const Track& b) {
  const qint64 da = a.discNumber.value_or(0);
  const qint64 db = b.discNumber.value_or(0);
  if (da != db) return da < db;
  return a.trackNumber.value_or(0) < b.trackNumber.value_or(0);
}

void sortInAlbumOrder(std::vector<const Track*>& tracks) {
  std::stable_sort(tracks.begin(), tracks.end(),
                   [](const Track* a, const Track* b) { return inAlbumOrder(*a, *b); });
}

TaggedProperties TaggedProperties::fromTracks(std::span<const Track> tracks,
                                              const std::optional<QString>& splitCharacters) {
  std::vector<const Track*> ordered;
  ordered.reserve(tracks.size());
  for (const Track& t : tracks) ordered.push_back(&t);
  sortInAlbumOrder(ordered);
  TagTextCache cache{TagSplitter(splitCharacters.value_or(QString()))};
  return fromOrdered(ordered, cache);
}

TaggedProperties TaggedProperties::fromOrdered(std::span<const Track* const> ordered,
                                               TagTextCache& cache) {
  CaseInsensitiveSet::Builder a, b, composers, genres, performers, labels, works;
  TextSet years;
  auto addParts = [&cache](CaseInsensitiveSet::Builder& into, const QString& value) {
    for (const TagTextCache::Part& p : cache.partsOf(value)) into.add(p.text, p.lowered);
  };
  for (const Track* t : ordered) {
    addParts(a, t->artist);
    if (t->albumArtist) addParts(b, *t->albumArtist);
    if (t->composer) addParts(composers, *t->composer);
    if (t->genre) addParts(genres, *t->genre);
    if (t->performer) addParts(performers, *t->performer);
    if (t->label) labels.add(*t->label, cache.loweredOf(*t->label));
    if (t->work) works.add(*t->work, cache.loweredOf(*t->work));
    if (t->year) years.add(cache.yearText(*t->year));
  }

  TaggedProperties p;
  p.albumArtists = std::move(b).build();
  const CaseInsensitiveSet artistSet = std::move(a).build();
  if (p.albumArtists.isEmpty()) {
    // The usual case: the three artist sets are one list, shared.
    p.allArtists = artistSet;
    p.artists = artistSet;
  } else {
    CaseInsensitiveSet::Builder all, only;
    for (qsizetype i = 0; i < artistSet.size(); ++i) {
      const QString& lowered = artistSet.lowered()[i];
      all.add(artistSet.values()[i], lowered);
      if (!p.albumArtists.containsLowered(lowered)) only.add(artistSet.values()[i], lowered);
    }
    for (qsizetype i = 0; i < p.albumArtists.size(); ++i) {
      all.add(p.albumArtists.values()[i], p.albumArtists.lowered()[i]);
    }
    p.allArtists = std::move(all).build();
    p.artists = std::move(only).build();
  }
  p.composers = std::move(composers).build();
  p.genres = std::move(genres).build();
  p.labels = std::move(labels).build();
  p.performers = std::move(performers).build();
  p.works = std::move(works).build();
  p.years = std::move(years);
  return p;
}

}  // namespace sorvella
