// The tag sets of a group of tracks: multi-valued tags split at the configured characters and
// gathered into sets that ignore letter case and keep the first spelling.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory_resource>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/tag_splitter.h"
#include "core/text_sets.h"
#include "db/tables/tracks_table.h"

namespace sorvella {

// Split parts and lower-cased forms of tag texts, worked out once per distinct text. One
// cache serves many albums (a catalogue load); it is not shared between threads.
//
// Texts are found by the identity of their characters first: the catalogue load shares one
// string per distinct text, so that lookup rarely needs to hash a text. The cache holds every
// text it was asked about, so no other text can take its characters' place while it lives.
class TagTextCache {
 public:
  struct Part {
    QString text;
    QString lowered;
  };
  explicit TagTextCache(TagSplitter splitter) : splitter_(std::move(splitter)) {}

  const TagSplitter& splitter() const { return splitter_; }
  // The parts of a value that is split (trimmed, split, empty parts dropped); valid until the
  // next call.
  std::span<const Part> partsOf(const QString& value);
  // The lower-cased form of a whole value.
  const QString& loweredOf(const QString& value);
  // A year as decimal text.
  const QString& yearText(qint64 year);
  // An equal set met before, when there was one (sets of many albums are alike: one genre,
  // one year), so that alike sets share their storage; else `set` itself, kept for later.
  CaseInsensitiveSet shared(CaseInsensitiveSet set);
  TextSet shared(TextSet set);

 private:
  struct Entry {
    QString text;
    QString lowered;
    size_t firstPart = 0;
    size_t partCount = 0;
    bool hasLowered = false;
    bool hasParts = false;
  };
  // A flat open-addressing table of entry numbers: a lookup is a probe or two over a few
  // words, with no node to chase. `entry` 0 marks a free slot.
  struct Slot {
    const QChar* data = nullptr;
    qsizetype size = 0;
    size_t hash = 0;
    uint32_t entry = 0;
  };
  class SlotTable {
   public:
    // Room for some hundreds of texts from the start: a catalogue load soon meets that many,
    // and each growth leaves the smaller table behind in the arena; a single album's cache
    // still only zeroes a few pages.
    explicit SlotTable(std::pmr::memory_resource* r) : slots_(size_t(1) << 10, r) {}
    // The slot of a key, found by `same` among slots of the same hash, or the free slot where
    // it goes; `add` marks that free slot used.
    template <typename Same>
    Slot& find(size_t hash, Same&& same) {
      const size_t mask = slots_.size() - 1;
      for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.entry == 0 || (s.hash == hash && same(s))) return s;
      }
    }
    void added() {
      if (++used_ * 2 > slots_.size()) grow();
    }

   private:
    void grow();
    std::pmr::vector<Slot> slots_;
    size_t used_ = 0;
  };
  uint32_t entryNumberOf(const QString& value);
  Entry& entryOf(const QString& value) { return entries_[entryNumberOf(value) - 1]; }

  // The cache's own bookkeeping lives in large blocks, so that none of it is left behind
  // among the albums' strings when the cache goes.
  std::pmr::monotonic_buffer_resource arena_{size_t(1) << 20};
  TagSplitter splitter_;
  // Entries by number (1-based in the slots); a deque, so an entry stays put as others come.
  std::pmr::deque<Entry> entries_{&arena_};
  // By the identity of a string's characters, and by the text itself: a string whose text
  // was met in another string shares that text's entry.
  SlotTable byIdentity_{&arena_};
  SlotTable byText_{&arena_};
  // The strings met after their text's first string, kept so that their characters stay
  // theirs while the cache lives.
  std::pmr::vector<QString> alsoHeld_{&arena_};
  std::pmr::unordered_map<qint64, QString> years_{&arena_};
  // Sets met so far by a hash of their members' storage: alike sets are nearly always made of
  // the very same strings, so no text needs hashing or comparing.
  std::pmr::unordered_multimap<size_t, CaseInsensitiveSet> sets_{&arena_};
  std::pmr::unordered_multimap<size_t, TextSet> textSets_{&arena_};
  std::pmr::vector<Part> parts_{&arena_};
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
