// One audio file opened with TagLib, whatever its format: its audio properties, its tag
// items and its pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/quillon/tag_mapping.h"

namespace TagLib {
class IOStream;
}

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

// Opens the file read-only (read-only media and files of another owner are read too, and a
// file watcher sees no write), by its extension (FLAC, MP3, M4A, in any letter case), or by
// its first bytes when the name has none of these; null when TagLib cannot read it as audio of
// that format. Writes go through rewriteWhole (whole_file.h), never into the file itself.
std::unique_ptr<AudioFile> openAudioFile(const std::string& path);

// The audio of `stream`, in the format that the file at `path` has: a copy of a file is read
// as the file it was copied from. Null when it is not audio of that format.
std::unique_ptr<AudioFile> openAudioStream(const std::string& path,
                                           std::unique_ptr<TagLib::IOStream> stream);

std::unique_ptr<AudioFile> openFlacFile(std::unique_ptr<TagLib::IOStream> stream);
std::unique_ptr<AudioFile> openMpegFile(std::unique_ptr<TagLib::IOStream> stream);
std::unique_ptr<AudioFile> openMp4File(std::unique_ptr<TagLib::IOStream> stream);

// The MIME type of encoded image bytes, from their signature; empty when they are not an
// image format that tags carry.
std::string imageMimeType(const std::vector<uint8_t>& bytes);

// Several values of one item are given as one text.
inline constexpr const char* kValueSeparator = "; ";

}  // namespace sorvella::quillon
