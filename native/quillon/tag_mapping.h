// How the 23 tag members map onto the items of a tag format, and the reading and writing
// of members over any format that can show its items as texts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "native/quillon/tag_values.h"

namespace sorvella::quillon {

// Every item of a tag as a text. Formats whose keys ignore letter case give them upper-cased,
// and their key tables are written so.
using ItemTexts = std::unordered_map<std::string, std::string>;

// One format's tag items, each seen as a text. Empty texts count as absent.
class TagItems {
 public:
  virtual ~TagItems() = default;
  // All items at once: reading a whole tag looks up some forty keys, which is far cheaper
  // in one map than in TagLib's own item lists.
  virtual ItemTexts texts() const = 0;
  // False when the format cannot hold this value under this key; nothing changes then.
  virtual bool set(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
};

// A number that may carry its total in the same item ("3/12") and may have a separate total
// item as well. The first key of each list is the one written; the others are read too and
// are removed whenever the member is written.
struct NumberPairKeys {
  TagMember number;
  TagMember total;
  std::vector<std::string> numberKeys;
  std::vector<std::string> totalKeys;
  bool preferSeparateTotal = false;  // totals go into the separate item
  bool totalWithoutNumber = false;   // the number item can hold "/12" alone
};

struct FormatKeys {
  // Keys of the members outside the pairs, first key first; empty for pair members.
  std::array<std::vector<std::string>, kTagMemberCount> single;
  std::vector<NumberPairKeys> pairs;
};

std::optional<uint32_t> parseNumber(const std::string& text);
std::string asciiUpper(std::string text);

TagValues readTagValues(const TagItems& items, const FormatKeys& keys);

// Writes one member, leaving every other member as it was. False (with the items possibly
// changed, so the caller must not save them) when the format cannot hold the value.
bool writeFieldValue(TagItems& items, const FormatKeys& keys, const FieldValue& field);

}  // namespace sorvella::quillon
