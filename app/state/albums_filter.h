// The criteria and sort of one album list; equal filters are the same list.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "core/sort_mode.h"
#include "core/text_sets.h"
#include "state/aggregate_extractor.h"
#include "state/classical_work.h"
#include "state/music_sort_field.h"

namespace sorvella {

struct AlbumsFilter {
  std::optional<TextSet> artists;
  std::optional<QString> composer;
  std::optional<TextSet> genres;
  std::optional<QString> label;
  std::optional<QString> match;
  std::optional<QString> performer;
  std::optional<qint64> limit;
  SortMode sortOrder = SortMode::desc;
  MusicSortField sortField = MusicSortField::year;
  std::optional<ClassicalWork> work;
  std::optional<qint64> year;
  // Only the albums that have no value of this kind (the "~ No genres ~" rows of the
  // aggregate lists).
  std::optional<AggregateExtractor> without;

  bool operator==(const AlbumsFilter&) const = default;
  friend size_t qHash(const AlbumsFilter& f, size_t seed = 0) { return f.hash(seed); }
  QString toString() const;

 private:
  size_t hash(size_t seed) const;
};

// The filter as QML passes it: a map (or a JS object) with the field names as keys; text sets
// as lists, `work` as {composer, work}, the sort and `without` by name. Absent keys and names
// that name nothing keep the defaults.
AlbumsFilter albumsFilterFromVariant(const QVariant& value);
QVariantMap albumsFilterToVariant(const AlbumsFilter& filter);

}  // namespace sorvella

template <>
struct std::hash<sorvella::AlbumsFilter> {
  size_t operator()(const sorvella::AlbumsFilter& f) const noexcept { return qHash(f); }
};
