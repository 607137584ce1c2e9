/*
 * Translates between a format's tag items, seen as texts, and the numbered tag members. Reading
 * takes one snapshot of the items and fills the members from it, first the single ones, then the
 * number/total pairs. Writing handles one member at a time: pair members go through a routine that
 * has to preserve the other half, while the rest set their first key and drop the alternatives.
 * Both directions share the key tables and the pair parsing.
 */
#include "native/quillon/tag_mapping.h"

#include <cctype>
#include <limits>

namespace sorvella::quillon {
namespace {

std::string trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// The leading digits, as in a date "1987-05-01".
std::optional<uint32_t> parseLeadingNumber(const std::string& text) {
  const std::string t = trimmed(text);
  size_t digits = 0;
  while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits]))) ++digits;
  if (digits == 0) return std::nullopt;
  return parseNumber(t.substr(0, digits));
}

struct Pair {
  std::optional<uint32_t> number;
  std::optional<uint32_t> total;
};

// "3/12" gives 3 and 12, "3" a number alone, "/12" a total alone; a half that does not parse is
// empty without spoiling the other.
Pair parsePair(const std::optional<std::string>& text) {
  if (!text) return {};
  const size_t slash = text->find('/');
  if (slash == std::string::npos) return {parseNumber(*text), std::nullopt};
  return {parseNumber(text->substr(0, slash)), parseNumber(text->substr(slash + 1))};
}

std::string formatPair(std::optional<uint32_t> number, std::optional<uint32_t> total) {
  std::string text = number ? std::to_string(*number) : std::string();
  if (total) text += "/" + std::to_string(*total);
  return text;
}

// The value of the first of `keys` that the tag has.
struct Lookup {
  ItemTexts texts;

  // The first key present decides, even if its text then fails to parse as a number; later keys
  // are not tried.
  std::optional<std::string> firstOf(const std::vector<std::string>& keys) const {
    for (const auto& key : keys) {
      auto it = texts.find(key);
      if (it != texts.end()) return it->second;
    }
    return std::nullopt;
  }
};

void removeAll(TagItems& items, const std::vector<std::string>& keys, size_t from = 0) {
  for (size_t i = from; i < keys.size(); ++i) items.remove(keys[i]);
}

// Sets the first key and drops the others, so the member has one item.
bool setOnly(TagItems& items, const std::vector<std::string>& keys, const std::string& value) {
  if (keys.empty()) return false;
  // The other keys go only after the set has succeeded, so a refused value leaves them in place.
  if (!items.set(keys[0], value)) return false;
  removeAll(items, keys, 1);
  return true;
}

std::optional<uint32_t> readNumberMember(TagMember member, const std::string& text) {
  switch (member) {
    case TagMember::year:
      return parseLeadingNumber(text);
    case TagMember::flagCompilation: {
      auto n = parseNumber(text);
      // The member is one byte wide on the wire, so 256 and up count as no value.
      if (n && *n > 0xFF) return std::nullopt;
      return n;
    }
    default:
      return parseNumber(text);
  }
}

bool writePair(TagItems& items, const NumberPairKeys& keys, const FieldValue& field) {
  // Every decision below rests on this snapshot, taken before the first change to the items.
  const Lookup now{items.texts()};
  const Pair combined = parsePair(now.firstOf(keys.numberKeys));
  const bool separateExists = now.firstOf(keys.totalKeys).has_value();
  if (field.member == keys.number) {
    if (field.number)
      return setOnly(items, keys.numberKeys, formatPair(field.number, combined.total));
    if (combined.total) {
      if (keys.totalWithoutNumber)
        return setOnly(items, keys.numberKeys, formatPair({}, combined.total));
      // The total lived in the number item: keep it in the total item.
      if (!separateExists && !setOnly(items, keys.totalKeys, std::to_string(*combined.total)))
        return false;
    }
    removeAll(items, keys.numberKeys);
    return true;
  }
  // The total.
  if (field.number) {
    // With no number to go beside it, a total can share the number item only where "/12" alone is
    // allowed.
    const bool intoSeparate =
        keys.preferSeparateTotal || (!combined.number && !keys.totalWithoutNumber);
    if (intoSeparate) {
      if (!setOnly(items, keys.totalKeys, std::to_string(*field.number))) return false;
      if (combined.total) {
        // Keep the number item from telling another total.
        if (combined.number)
          return setOnly(items, keys.numberKeys, formatPair(combined.number, field.number));
        removeAll(items, keys.numberKeys);
      }
      return true;
    }
    // New total 10 turns "3/12" into "3/10"; the separate item must go, since readTagValues()
    // would prefer its older total.
    if (!setOnly(items, keys.numberKeys, formatPair(combined.number, field.number))) return false;
    removeAll(items, keys.totalKeys);
    return true;
  }
  removeAll(items, keys.totalKeys);
  // A total inside the number item would survive the removal above: "3/12" becomes "3", and a lone
  // "/12" goes entirely.
  if (combined.total) {
    if (combined.number) return setOnly(items, keys.numberKeys, formatPair(combined.number, {}));
    removeAll(items, keys.numberKeys);
  }
  return true;
}

}  // namespace

std::optional<uint32_t> parseNumber(const std::string& text) {
  const std::string t = trimmed(text);
  // Ten digits are enough for 4294967295 and keep the sum far below the 64-bit limit; the range
  // check after the loop then refuses 4294967296.
  if (t.empty() || t.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : t) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::string asciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

TagValues readTagValues(const TagItems& items, const FormatKeys& keys) {
  const Lookup lookup{items.texts()};
  TagValues tag;
  // Pair members have no keys here, so they stay empty until the loop below.
  for (size_t i = 0; i < kTagMemberCount; ++i) {
    const auto member = static_cast<TagMember>(i);
    auto text = lookup.firstOf(keys.single[i]);
    if (!text) continue;
    if (kMemberKinds[i] == MemberKind::text) {
      tag.texts[i] = std::move(text);
    } else {
      tag.numbers[i] = readNumberMember(member, *text);
    }
  }
  for (const auto& pair : keys.pairs) {
    const Pair combined = parsePair(lookup.firstOf(pair.numberKeys));
    tag.number(pair.number) = combined.number;
    auto separate = lookup.firstOf(pair.totalKeys);
    auto separateTotal = separate ? parseNumber(*separate) : std::nullopt;
    // A separate total that parses wins: "3/12" beside a total item "10" reads as 3 and 10.
    tag.number(pair.total) = separateTotal ? separateTotal : combined.total;
  }
  return tag;
}

bool writeFieldValue(TagItems& items, const FormatKeys& keys, const FieldValue& field) {
  for (const auto& pair : keys.pairs) {
    if (field.member == pair.number || field.member == pair.total)
      return writePair(items, pair, field);
  }
  const auto& memberKeys = keys.single[static_cast<size_t>(field.member)];
  std::optional<std::string> value = field.text;
  if (field.number) value = std::to_string(*field.number);
  // An absent value and an empty text both clear the member; the number 0 is written as "0".
  if (!value || value->empty()) {
    removeAll(items, memberKeys);
    return true;
  }
  return setOnly(items, memberKeys, *value);
}

}  // namespace sorvella::quillon
