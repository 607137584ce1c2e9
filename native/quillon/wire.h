// Reading request messages and writing reply messages: little-endian, unpadded.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvella::quillon {

// A request that does not hold what its function expects.
struct MalformedRequest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool isValidUtf8(const std::string& text);

// Walks once through a request it does not own: `data` must stay alive while the reader is used,
// though the values it gives are copies.
class WireReader {
 public:
  WireReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

  bool readBool();
  uint8_t readU8();
  uint32_t readU32();
  std::vector<uint8_t> readBytes();
  std::string readText();  // UTF-8, checked
  std::vector<std::string> readTextList();

 private:
  // The pointer leads into the request itself, so callers copy from it before they return.
  const uint8_t* take(size_t n);
  const uint8_t* data_;
  size_t length_;
  // At most length_, which lets take() subtract the two without wrapping around.
  size_t position_ = 0;
};

class WireWriter {
 public:
  void reserve(size_t bytes) { bytes_.reserve(bytes); }
  void writeBool(bool value) { bytes_.push_back(value ? 1 : 0); }
  void writeU8(uint8_t value) { bytes_.push_back(value); }
  void writeU32(uint32_t value);
  void writeU64(uint64_t value);
  void writeBytes(const std::vector<uint8_t>& bytes);
  void writeText(const std::string& text);
  void writeOptionalText(const std::optional<std::string>& text);
  void writeOptionalU32(const std::optional<uint32_t>& value);
  void writeOptionalU8(const std::optional<uint8_t>& value);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Moves the buffer out without a copy and leaves the writer empty, so bytes() has to be read
  // before this.
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace sorvella::quillon
