#include "native/quillon/functions.h"

#include <sys/stat.h>

#include <algorithm>

#include "native/quillon/audio_file.h"
#include "native/quillon/file_locks.h"
#include "native/quillon/quillon_interface.h"
#include "native/quillon/tag_mapping.h"

namespace sorvella::quillon {
namespace {

FileLocks& locks() {
  static FileLocks* shared = new FileLocks();
  return *shared;
}

WireWriter successReply() {
  WireWriter out;
  out.reserve(512);  // a whole tag fits
  out.writeU8(static_cast<uint8_t>(ReplyAction::success));
  return out;
}

std::vector<uint8_t> boolReply(bool value) {
  auto out = successReply();
  out.writeBool(value);
  return out.take();
}

std::vector<uint8_t> readTag(WireReader& in) {
  const std::string path = in.readText();
  auto out = successReply();
  struct stat status {};
  bool exists = ::stat(path.c_str(), &status) == 0;
  auto guard = locks().reading(path, exists ? &status : nullptr);
  // Again under the lock: a write that ended meanwhile changed the time and size.
  exists = exists && ::stat(path.c_str(), &status) == 0;
  std::unique_ptr<AudioFile> file;
  if (exists) file = openAudioFile(path, Access::read);
  if (!file) {
    out.writeBool(false);
    return out.take();
  }
  AudioProperties properties = file->audioProperties();
  // The same instant, in whole seconds, that a listing of the folder reports.
  properties.modified = static_cast<uint64_t>(std::max<int64_t>(0, status.st_mtim.tv_sec));
  properties.size = static_cast<uint64_t>(status.st_size);
  const TagValues tag = readTagValues(file->items(false), file->keys());
  out.writeBool(true);
  writeProperties(out, properties);
  writeTagValues(out, tag);
  return out.take();
}

std::vector<uint8_t> writeTags(WireReader& in) {
  const auto paths = in.readTextList();
  const FieldValue field = readFieldValue(in);
  bool allSaved = true;
  for (const auto& path : paths) {
    auto guard = locks().writing(path);
    auto file = openAudioFile(path, Access::write);
    const bool saved =
        file && writeFieldValue(file->items(true), file->keys(), field) && file->save();
    allSaved = allSaved && saved;
  }
  return boolReply(allSaved);
}

std::vector<uint8_t> getPictureFromPath(WireReader& in) {
  const std::string path = in.readText();
  std::optional<std::vector<uint8_t>> picture;
  {
    auto guard = locks().reading(path);
    if (auto file = openAudioFile(path, Access::read)) picture = file->picture();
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
  if (picture.mimeType.empty()) return boolReply(false);  // not an image: nothing is written
  auto guard = locks().writing(path);
  auto file = openAudioFile(path, Access::write);
  return boolReply(file && file->setPicture(picture) && file->save());
}

std::vector<uint8_t> removePictureAtPath(WireReader& in) {
  const std::string path = in.readText();
  auto guard = locks().writing(path);
  auto file = openAudioFile(path, Access::write);
  if (!file) return boolReply(false);
  file->removePictures();
  return boolReply(file->save());
}

}  // namespace

std::vector<uint8_t> callFunction(int32_t number, WireReader& request) {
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
