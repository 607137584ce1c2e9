/*
 * Opens an audio file by choosing a format and passing the stream to that format's opener, and
 * recognises picture types by their signatures. A known extension wins over the content, so a file
 * named .mp3 is opened as MPEG whatever it holds. Otherwise the first bytes are read from `path`
 * through a separate ifstream, which leaves the given stream's position alone but needs `path` to
 * be readable.
 */
#include "native/quillon/audio_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "native/quillon/read_stream.h"

namespace sorvella::quillon {

namespace {

enum class Format { none, flac, mpeg, mp4 };

Format formatOfExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/music/v1.2/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Format::none;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "flac") return Format::flac;
  if (extension == "mp3") return Format::mpeg;
  if (extension == "m4a") return Format::mp4;
  return Format::none;
}

// The format by the file's first bytes, for a name that does not tell it.
Format formatOfContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[12] = {};
  // A file shorter than twelve bytes fails this read and gets no format.
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return Format::none;
  if (std::equal(head + 4, head + 8, "ftyp")) return Format::mp4;
  if (std::equal(head, head + 4, "fLaC")) return Format::flac;
  if (std::equal(head, head + 3, "ID3")) {
    // A FLAC file may start with an ID3v2 tag too; its size is syncsafe.
    const std::streamoff size =
        (head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F);
    char magic[4] = {};
    // The tag's size leaves out its own ten-byte header. Size bytes 0, 0, 2, 1 give 2 << 7 | 1 =
    // 257, so the FLAC marker is looked for at offset 267.
    in.seekg(10 + size);
    if (in.read(magic, 4) && std::equal(magic, magic + 4, "fLaC")) return Format::flac;
    return Format::mpeg;
  }
  // An MPEG frame starts with eleven set bits: 0xFF and then, for example, 0xFB, since 0xFB & 0xE0
  // is 0xE0.
  if (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) return Format::mpeg;
  return Format::none;
}

}  // namespace

std::unique_ptr<AudioFile> openAudioStream(const std::string& path,
                                           std::unique_ptr<TagLib::IOStream> stream) {
  Format format = formatOfExtension(path);
  if (format == Format::none) format = formatOfContent(path);
  switch (format) {
    case Format::flac:
      return openFlacFile(std::move(stream));
    case Format::mpeg:
      return openMpegFile(std::move(stream));
    case Format::mp4:
      return openMp4File(std::move(stream));
    case Format::none:
      break;
  }
  return nullptr;
}

std::unique_ptr<AudioFile> openAudioFile(const std::string& path) {
  // Plain files only (ReadStream::open).
  auto stream = ReadStream::open(path);
  if (!stream) return nullptr;
  return openAudioStream(path, std::move(stream));
}

std::string imageMimeType(const std::vector<uint8_t>& b) {
  auto starts = [&](std::initializer_list<uint8_t> sig, size_t at = 0) {
    // Checked before comparing, so empty or short data is a mismatch and not a read past the end.
    if (b.size() < at + sig.size()) return false;
    return std::equal(sig.begin(), sig.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  };
  if (starts({0xFF, 0xD8, 0xFF})) return "image/jpeg";
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "image/png";
  if (starts({'G', 'I', 'F', '8'})) return "image/gif";
  // Two letters are weak evidence, so the data must also be longer than the 14-byte BMP file
  // header.
  if (starts({'B', 'M'}) && b.size() > 14) return "image/bmp";
  // RIFF is a container that WAV uses too; the type follows the four size bytes, at offset 8.
  if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) return "image/webp";
  return {};
}

}  // namespace sorvella::quillon
