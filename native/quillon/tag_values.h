// The library's own form of what crosses the wire: audio properties, the 23 tag members
// and one field to write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "native/quillon/quillon_interface.h"
#include "native/quillon/wire.h"

namespace sorvella::quillon {

struct AudioProperties {
  uint32_t bitrate = 0;
  uint64_t auxValue = 0;  // the playing time in milliseconds
  uint64_t duration = 0;
  uint64_t modified = 0;
  uint32_t sampleRate = 0;
  uint64_t size = 0;
};

// Each member holds a text or a number according to its kind; the other slot stays empty.
struct TagValues {
  std::array<std::optional<std::string>, kTagMemberCount> texts;
  std::array<std::optional<uint32_t>, kTagMemberCount> numbers;

  std::optional<std::string>& text(TagMember m) { return texts[static_cast<size_t>(m)]; }
  std::optional<uint32_t>& number(TagMember m) { return numbers[static_cast<size_t>(m)]; }
};

struct FieldValue {
  TagMember member = TagMember::album;
  std::optional<std::string> text;  // text members
  std::optional<uint32_t> number;   // number members
  bool present() const { return text.has_value() || number.has_value(); }
};

void writeProperties(WireWriter& out, const AudioProperties& properties);
void writeTagValues(WireWriter& out, const TagValues& tag);
FieldValue readFieldValue(WireReader& in);

}  // namespace sorvella::quillon
