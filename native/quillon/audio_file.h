// One audio file opened with TagLib, whatever its format: its audio properties, its tag
// items and its pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/quillon/tag_mapping.h"

namespace sorvella::quillon {

struct Picture {
  std::vector<uint8_t> data;
  std::string mimeType;
};

class AudioFile {
 public:
  virtual ~AudioFile() = default;

  // Bitrate, playing time and sample rate; the file status fills in the rest.
  virtual AudioProperties audioProperties() const = 0;
  // The tag's items; with `create`, a tag is added to a file that has none.
  virtual TagItems& items(bool create) = 0;
  virtual const FormatKeys& keys() const = 0;

  // The front cover, else the first picture.
  virtual std::optional<std::vector<uint8_t>> picture() = 0;
  // Replaces every picture by this one, as the front cover.
  virtual bool setPicture(const Picture& picture) = 0;
  virtual void removePictures() = 0;

  virtual bool save() = 0;
};

// What a file is opened for. A read opens it read-only: read-only media and files of another
// owner are read too, and a file watcher sees no write.
enum class Access { read, write };

// Opens the file by its extension (FLAC, MP3, M4A, in any letter case), or by its first bytes
// when the name has none of these; null when TagLib cannot read it as audio of that format.
std::unique_ptr<AudioFile> openAudioFile(const std::string& path, Access access);

std::unique_ptr<AudioFile> openFlacFile(const std::string& path, Access access);
std::unique_ptr<AudioFile> openMpegFile(const std::string& path, Access access);
std::unique_ptr<AudioFile> openMp4File(const std::string& path, Access access);

// The MIME type of encoded image bytes, from their signature; empty when they are not an
// image format that tags carry.
std::string imageMimeType(const std::vector<uint8_t>& bytes);

// Several values of one item are given as one text.
inline constexpr const char* kValueSeparator = "; ";

}  // namespace sorvella::quillon
