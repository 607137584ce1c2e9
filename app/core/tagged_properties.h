// The tag sets of a group of tracks: multi-valued tags split at the configured characters and
// gathered into sets that ignore letter case and keep the first spelling.
#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/tag_splitter.h"
#include "core/text_sets.h"
#include "db/tables/tracks_table.h"

namespace sorvella {

// Split parts and lower-cased forms of tag texts, worked out once per distinct text. One
// cache serves a whole catalogue load; it is not shared between threads.
class TagTextCache {
 public:
  struct Part {
    QString text;
    QString lowered;
  };
  explicit TagTextCache(TagSplitter splitter) : splitter_(std::move(splitter)) {}

  const TagSplitter& splitter() const { return splitter_; }
  // The parts of a value that is split (trimmed, split, empty parts dropped).
  const std::vector<Part>& partsOf(const QString& value);
  // The lower-cased form of a whole value.
  const QString& loweredOf(const QString& value);
  // A year as decimal text.
  const QString& yearText(qint64 year);

 private:
  TagSplitter splitter_;
  std::unordered_map<QString, std::vector<Part>> parts_;
  std::unordered_map<QString, QString> lowered_;
  std::unordered_map<qint64, QString> years_;
  std::vector<QStringView> scratch_;
};

class TaggedProperties {
 public:
  CaseInsensitiveSet albumArtists;
  CaseInsensitiveSet allArtists;
  CaseInsensitiveSet artists;
  CaseInsensitiveSet composers;
  CaseInsensitiveSet genres;
  CaseInsensitiveSet labels;
  CaseInsensitiveSet performers;
  CaseInsensitiveSet works;
  TextSet years;

  // The sets of `tracks`, gathered in album order (disc number, then track number, a missing
  // number counting as 0). `splitCharacters` empty or none: nothing is split.
  static TaggedProperties fromTracks(std::span<const Track> tracks,
                                     const std::optional<QString>& splitCharacters);
  // The same for tracks already in album order, with a cache shared across calls.
  static TaggedProperties fromOrdered(std::span<const Track* const> ordered, TagTextCache& cache);
};

// The album order: by disc number, then track number, a missing number counting as 0; equal
// numbers keep their given order.
bool inAlbumOrder(const Track& a, const Track& b);
void sortInAlbumOrder(std::vector<const Track*>& tracks);

}  // namespace sorvella
