/*
 * Decodes request bytes and encodes reply bytes in one little-endian layout, where text, byte
 * strings and lists carry a 32-bit count in front. Reads go through take(), which checks the
 * remaining length and advances the position, so fields must be read in the order they were
 * written. Writers append to one growing buffer.
 */
#include "native/quillon/wire.h"

#include <cstring>
#include <limits>

namespace sorvella::quillon {

// The lead byte gives the number of continuation bytes and `min`, the smallest code point that
// needs that length. E2 82 AC decodes to 0x20AC and passes; C0 80 decodes to 0, below 0x80, and
// fails as overlong. Empty text is valid.
bool isValidUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t min;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= n || (s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

const uint8_t* WireReader::take(size_t n) {
  // Compares with what is left instead of adding to the position, so a huge `n` cannot overflow a
  // sum.
  if (n > length_ - position_) throw MalformedRequest("request ends before its contents");
  const uint8_t* p = data_ + position_;
  position_ += n;
  return p;
}

bool WireReader::readBool() {
  return *take(1) != 0;
}

uint8_t WireReader::readU8() {
  return *take(1);
}

uint32_t WireReader::readU32() {
  const uint8_t* p = take(4);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<uint8_t> WireReader::readBytes() {
  const auto length = static_cast<int32_t>(readU32());
  if (length < 0) throw MalformedRequest("negative length in request");
  const uint8_t* p = take(static_cast<size_t>(length));
  return std::vector<uint8_t>(p, p + length);
}

std::string WireReader::readText() {
  const auto length = static_cast<int32_t>(readU32());
  if (length < 0) throw MalformedRequest("negative length in request");
  const uint8_t* p = take(static_cast<size_t>(length));
  std::string text(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
  if (!isValidUtf8(text)) throw MalformedRequest("malformed UTF-8 in request");
  return text;
}

std::vector<std::string> WireReader::readTextList() {
  const uint32_t count = readU32();
  // Each text takes at least its 4-byte length, so a count beyond that is malformed.
  if (count > (length_ - position_) / 4) throw MalformedRequest("request ends before its list");
  std::vector<std::string> texts;
  // The check above bounds this allocation: with 10 bytes left, a count of 3 is refused because 10
  // / 4 is 2.
  texts.reserve(count);
  for (uint32_t i = 0; i < count; ++i) texts.push_back(readText());
  return texts;
}

// Shifting gives the same order on any host: 0x01020304 goes out as 04 03 02 01.
void WireWriter::writeU32(uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void WireWriter::writeU64(uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void WireWriter::writeBytes(const std::vector<uint8_t>& bytes) {
  // A larger size would turn negative as the signed 32-bit length that readBytes() expects.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("reply value too large");
  writeU32(static_cast<uint32_t>(bytes.size()));
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void WireWriter::writeText(const std::string& text) {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("reply text too large");
  writeU32(static_cast<uint32_t>(text.size()));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

// An absent value is the single byte 0; a present one is the byte 1 followed by the value.
void WireWriter::writeOptionalText(const std::optional<std::string>& text) {
  writeBool(text.has_value());
  if (text) writeText(*text);
}

void WireWriter::writeOptionalU32(const std::optional<uint32_t>& value) {
  writeBool(value.has_value());
  if (value) writeU32(*value);
}

void WireWriter::writeOptionalU8(const std::optional<uint8_t>& value) {
  writeBool(value.has_value());
  if (value) writeU8(*value);
}

}  // namespace sorvella::quillon
