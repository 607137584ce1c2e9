/*
 * Runs the numbered calls: callFunction picks the function, which reads its arguments from the
 * request and returns a complete success reply. Reads take a file's shared lock, open the file and
 * copy out what they need. Writes pass an edit to rewriteEach, which takes the exclusive lock on
 * one file at a time and hands the edit to rewriteWhole. A file that cannot be changed is no error
 * of the call: it is listed with its reason in a success reply.
 */
#include "native/quillon/functions.h"

#include <sys/stat.h>

#include <algorithm>

#include "native/quillon/audio_file.h"
#include "native/quillon/file_locks.h"
#include "native/quillon/quillon_interface.h"
#include "native/quillon/tag_mapping.h"
#include "native/quillon/whole_file.h"

namespace sorvella::quillon {
namespace {

FileLocks& locks() {
  // Created once and not deleted, so a worker still running while the process exits does not meet
  // a destroyed lock table.
  static FileLocks* shared = new FileLocks();
  return *shared;
}

WireWriter successReply() {
  WireWriter out;
  out.reserve(512);  // a whole tag fits
  out.writeU8(static_cast<uint8_t>(ReplyAction::success));
  return out;
}

// The files that were left as they were, each with the reason; every other file was written.
using Failures = std::vector<std::pair<std::string, std::string>>;

std::vector<uint8_t> writeReply(const Failures& failures) {
  auto out = successReply();
  // The count comes first, so 0 alone means that every file was written.
  out.writeU32(static_cast<uint32_t>(failures.size()));
  for (const auto& [path, reason] : failures) {
    out.writeText(path);
    out.writeText(isValidUtf8(reason) ? reason : std::string("the file could not be written"));
  }
  return out.take();
}

Failures rewriteEach(const std::vector<std::string>& paths, const FileEdit& edit) {
  Failures failures;
  for (const auto& path : paths) {
    // Held for this one file until the end of the loop's turn; a failure is noted and the next
    // path still gets its try.
    auto guard = locks().writing(path);
    if (auto reason = rewriteWhole(path, edit)) failures.emplace_back(path, std::move(*reason));
  }
  return failures;
}

std::vector<uint8_t> readTag(WireReader& in) {
  const std::string path = in.readText();
  auto out = successReply();
  struct stat status {};
  bool exists = ::stat(path.c_str(), &status) == 0;
  // Handing over the status spares keyOf a second stat; with null it looks again and, if the file
  // is still missing, makes the key from the path.
  auto guard = locks().reading(path, exists ? &status : nullptr);
  // Again under the lock: a write that ended meanwhile changed the time and size.
  exists = exists && ::stat(path.c_str(), &status) == 0;
  std::unique_ptr<AudioFile> file;
  if (exists) file = openAudioFile(path);
  if (!file) {
    out.writeBool(false);
    return out.take();
  }
  AudioProperties properties = file->audioProperties();
  // The same instant, in whole seconds, that a listing of the folder reports.
  properties.modified = static_cast<uint64_t>(std::max<int64_t>(0, status.st_mtim.tv_sec));
  properties.size = static_cast<uint64_t>(status.st_size);
  // Asks for the items without creating a tag, since a read has nothing to add to the file.
  const TagValues tag = readTagValues(file->items(false), file->keys());
  out.writeBool(true);
  writeProperties(out, properties);
  writeTagValues(out, tag);
  return out.take();
}

std::vector<uint8_t> writeTags(WireReader& in) {
  const auto paths = in.readTextList();
  // Both arguments are read before the first file is touched, so a malformed request changes
  // nothing.
  const FieldValue field = readFieldValue(in);
  return writeReply(rewriteEach(paths, [&](AudioFile& file) -> std::optional<std::string> {
    if (writeFieldValue(file.items(true), file.keys(), field)) return std::nullopt;
    return "its tag format cannot hold this value";
  }));
}

std::vector<uint8_t> getPictureFromPath(WireReader& in) {
  const std::string path = in.readText();
  std::optional<std::vector<uint8_t>> picture;
  {
    // The block ends the lock before the reply is built; a file that cannot be opened and one
    // without a picture both answer false.
    auto guard = locks().reading(path);
    if (auto file = openAudioFile(path)) picture = file->picture();
  }
  auto out = successReply();
  out.writeBool(picture.has_value());
  if (picture) out.writeBytes(*picture);
  return out.take();
}

std::vector<uint8_t> writePictureToPath(WireReader& in) {
  const std::string path = in.readText();
  Picture picture;
  picture.data = in.readBytes();
  picture.mimeType = imageMimeType(picture.data);
  // Not an image: nothing is written.
  if (picture.mimeType.empty()) return writeReply({{path, "the picture is not an image"}});
  return writeReply(rewriteEach({path}, [&](AudioFile& file) -> std::optional<std::string> {
    if (file.setPicture(picture)) return std::nullopt;
    return "the picture cannot be embedded in it";
  }));
}

std::vector<uint8_t> removePictureAtPath(WireReader& in) {
  const std::string path = in.readText();
  return writeReply(rewriteEach({path}, [](AudioFile& file) -> std::optional<std::string> {
    file.removePictures();
    return std::nullopt;
  }));
}

}  // namespace

std::vector<uint8_t> callFunction(int32_t number, WireReader& request) {
  // The switch has no default, so an unlisted number falls out of it to the throw below.
  switch (static_cast<FunctionNumber>(number)) {
    case FunctionNumber::getPictureFromPath:
      return getPictureFromPath(request);
    case FunctionNumber::initApp:
      return successReply().take();
    case FunctionNumber::readTag:
      return readTag(request);
    case FunctionNumber::removePictureAtPath:
      return removePictureAtPath(request);
    case FunctionNumber::writePictureToPath:
      return writePictureToPath(request);
    case FunctionNumber::writeTags:
      return writeTags(request);
  }
  throw UnknownFunction("no native function has the number " + std::to_string(number));
}

}  // namespace sorvella::quillon
