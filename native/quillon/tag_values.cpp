/*
 * Encodes audio properties and tag members for the wire and decodes one field to write. In the two
 * encoders nothing but the order and width of the calls identifies a value, so both must match the
 * interface description.
 */
#include "native/quillon/tag_values.h"

namespace sorvella::quillon {

void writeProperties(WireWriter& out, const AudioProperties& p) {
  out.writeU32(p.bitrate);
  out.writeU64(p.auxValue);
  out.writeU64(p.duration);
  out.writeU64(p.modified);
  out.writeU32(p.sampleRate);
  out.writeU64(p.size);
}

void writeTagValues(WireWriter& out, const TagValues& tag) {
  for (size_t i = 0; i < kTagMemberCount; ++i) {
    switch (kMemberKinds[i]) {
      case MemberKind::text:
        out.writeOptionalText(tag.texts[i]);
        break;
      case MemberKind::uint32:
        out.writeOptionalU32(tag.numbers[i]);
        break;
      case MemberKind::uint8: {
        std::optional<uint8_t> small;
        // A number above 255 goes out as absent; the cast alone would turn 256 into 0.
        if (tag.numbers[i] && *tag.numbers[i] <= 0xFF)
          small = static_cast<uint8_t>(*tag.numbers[i]);
        out.writeOptionalU8(small);
        break;
      }
    }
  }
}

FieldValue readFieldValue(WireReader& in) {
  const uint32_t number = in.readU32();
  // Checked before the cast because memberKind() indexes its table with the number unchecked.
  if (!isWritableMember(number))
    throw MalformedRequest("no field has the number " + std::to_string(number));
  FieldValue field;
  field.member = static_cast<TagMember>(number);
  const bool present = in.readBool();
  // With neither value set, the field makes writeFieldValue() clear the member.
  if (!present) return field;
  switch (memberKind(field.member)) {
    case MemberKind::text:
      field.text = in.readText();
      break;
    case MemberKind::uint32:
      field.number = in.readU32();
      break;
    case MemberKind::uint8:
      field.number = in.readU8();
      break;
  }
  return field;
}

}  // namespace sorvella::quillon
