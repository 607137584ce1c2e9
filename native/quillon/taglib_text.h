// Conversions between TagLib's texts and bytes and the library's UTF-8 strings.
#pragma once

#include <taglib/audioproperties.h>
#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>
#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/quillon/audio_file.h"

namespace sorvella::quillon {

inline TagLib::String toTagLib(const std::string& utf8) {
  return TagLib::String(utf8, TagLib::String::UTF8);
}

inline std::string fromTagLib(const TagLib::String& text) {
  return text.to8Bit(true);
}

// The non-empty values joined into one text; none when there is no such value.
inline std::optional<std::string> joined(const TagLib::StringList& values) {
  std::string text;
  for (const auto& value : values) {
    if (value.isEmpty()) continue;
    if (!text.empty()) text += kValueSeparator;
    text += fromTagLib(value);
  }
  if (text.empty()) return std::nullopt;
  return text;
}

inline std::vector<uint8_t> fromByteVector(const TagLib::ByteVector& bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  return std::vector<uint8_t>(p, p + bytes.size());
}

inline TagLib::ByteVector toByteVector(const std::vector<uint8_t>& bytes) {
  return TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<unsigned int>(bytes.size()));
}

inline AudioProperties propertiesOf(const TagLib::AudioProperties* p) {
  AudioProperties out;
  out.bitrate = static_cast<uint32_t>(std::max(0, p->bitrate()));
  out.auxValue = static_cast<uint64_t>(std::max(0, p->lengthInMilliseconds()));
  out.duration = out.auxValue / 1000;
  out.sampleRate = static_cast<uint32_t>(std::max(0, p->sampleRate()));
  return out;
}

// TagLib takes some files that hold no audio frame at all (a text file named .mp3) for
// valid; they have no sample rate.
inline bool hasAudio(const TagLib::AudioProperties* p) {
  return p && p->sampleRate() > 0;
}

// The file, or null when TagLib does not take it for audio of its format.
template <typename File>
std::unique_ptr<AudioFile> openValid(std::unique_ptr<TagLib::IOStream> stream) {
  auto file = std::make_unique<File>(std::move(stream));
  if (!file->valid()) return nullptr;
  return file;
}

inline bool equalsIgnoringCase(const TagLib::String& a, const std::string& b) {
  return a.upper() == toTagLib(b).upper();
}

}  // namespace sorvella::quillon
