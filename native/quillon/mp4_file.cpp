// M4A files: MP4 items, with iTunes freeform items where there is no standard one.
#include <taglib/id3v1genres.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4properties.h>
#include <taglib/mp4tag.h>
#include <taglib/tiostream.h>

#include <algorithm>

#include "native/quillon/audio_file.h"
#include "native/quillon/taglib_text.h"

namespace sorvella::quillon {
namespace {

constexpr std::string_view kFreeformPrefix = "----:";

constexpr std::string_view kItunesMean = "com.apple.iTunes:";

// An iTunes freeform item, as the key tables hold it: freeform names ignore letter case, so
// the tables and texts() have them upper-cased.
std::string itunes(const char* name) {
  // itunes("LABEL") gives "----:COM.APPLE.ITUNES:LABEL", the form in which texts() lists the item.
  return asciiUpper(std::string(kFreeformPrefix) + std::string(kItunesMean) + name);
}

// The spelling written into files: "----:com.apple.iTunes:LABEL".
std::string writtenFreeform(const std::string& key) {
  const std::string upperPrefix =
      asciiUpper(std::string(kFreeformPrefix) + std::string(kItunesMean));
  // Freeform items under another prefix than the iTunes one keep the key's own spelling.
  if (key.rfind(upperPrefix, 0) != 0) return key;
  return std::string(kFreeformPrefix) + std::string(kItunesMean) + key.substr(upperPrefix.size());
}

bool isFreeform(const std::string& key) {
  return key.rfind(kFreeformPrefix, 0) == 0;
}
bool isPair(const std::string& key) {
  return key == "trkn" || key == "disk";
}
bool isShortNumber(const std::string& key) {
  return key == "©mvi" || key == "©mvc";
}

// Numbers that the format keeps in 16 bits.
std::optional<int> shortNumber(const std::string& text) {
  auto n = parseNumber(text);
  // 65535 passes and 65536 is refused, rather than being cut to fit the 16 bits.
  if (!n || *n > 0xFFFF) return std::nullopt;
  return static_cast<int>(*n);
}

// The key decides how an item is read; nullopt means that the item is left out of texts().
std::optional<std::string> textOf(const std::string& key, const TagLib::MP4::Item& item) {
  if (isPair(key)) {
    const auto pair = item.toIntPair();
    // The pair 3 and 12 gives "3/12", 3 and 0 gives "3", 0 and 12 gives "/12"; two zeros give no
    // text. Mp4Items::set takes the same forms back.
    std::string text = pair.first > 0 ? std::to_string(pair.first) : std::string();
    if (pair.second > 0) text += "/" + std::to_string(pair.second);
    if (text.empty()) return std::nullopt;
    return text;
  }
  // An item that is present but off still gives "0", which keeps it distinct from a missing one.
  if (key == "cpil") return std::string(item.toBool() ? "1" : "0");
  if (isShortNumber(key)) {
    if (item.toInt() <= 0) return std::nullopt;
    return std::to_string(item.toInt());
  }
  if (key == "gnre") {
    // An ID3v1 genre number, counted from 1.
    const auto genre = TagLib::ID3v1::genre(item.toInt() - 1);
    // A stored 18 looks up index 17, "Rock"; a stored 0 or a number past the table gives an empty
    // name and so no text.
    if (genre.isEmpty()) return std::nullopt;
    return fromTagLib(genre);
  }
  // Cover art is binary and goes through picture() instead.
  if (key == "covr") return std::nullopt;
  return joined(item.toStringList());
}

// Shows the MP4 tag as item texts, and writes texts back in the type each item needs. The tag
// belongs to the file; texts() and remove() accept a null one, set() does not.
class Mp4Items : public TagItems {
 public:
  explicit Mp4Items(TagLib::MP4::Tag* tag) : tag_(tag) {}

  ItemTexts texts() const override {
    ItemTexts out;
    if (!tag_) return out;
    for (const auto& [name, item] : tag_->itemMap()) {
      const std::string key = fromTagLib(name);
      // Upper-casing makes a freeform key match the tables; when two items differ just in case,
      // emplace keeps the first.
      if (auto text = textOf(key, item))
        out.emplace(isFreeform(key) ? asciiUpper(key) : key, std::move(*text));
    }
    return out;
  }
  bool set(const std::string& key, const std::string& value) override {
    if (isFreeform(key)) {
      // Clears the other spellings first: setItem replaces only the exact name, so
      // "----:com.apple.iTunes:Label" would otherwise stay beside the new "LABEL".
      remove(key);
      tag_->setItem(toTagLib(writtenFreeform(key)), TagLib::StringList(toTagLib(value)));
      return true;
    }
    const auto name = toTagLib(key);
    if (isPair(key)) {
      const size_t slash = value.find('/');
      // "3/12" splits into 3 and 12; "3" has no slash and gets total 0; "/12" has an empty number,
      // kept as 0. "3/70000" is refused as a whole, before the tag is touched.
      const std::string first = value.substr(0, slash);
      const std::string second = slash == std::string::npos ? "" : value.substr(slash + 1);
      const auto number = first.empty() ? std::optional<int>(0) : shortNumber(first);
      const auto total = second.empty() ? std::optional<int>(0) : shortNumber(second);
      if (!number || !total) return false;
      tag_->setItem(name, TagLib::MP4::Item(*number, *total));
      return true;
    }
    if (key == "cpil") {
      // The item is a flag: only 0 and 1 can be kept.
      if (value != "0" && value != "1") return false;
      tag_->setItem(name, TagLib::MP4::Item(value == "1"));
      return true;
    }
    if (isShortNumber(key)) {
      const auto number = shortNumber(value);
      if (!number) return false;
      tag_->setItem(name, TagLib::MP4::Item(*number));
      return true;
    }
    tag_->setItem(name, TagLib::StringList(toTagLib(value)));
    return true;
  }

  void remove(const std::string& key) override {
    if (!tag_) return;
    if (isFreeform(key)) {
      // Names are collected first because removeItem changes the map that the loop walks.
      std::vector<TagLib::String> matches;
      for (const auto& [name, item] : tag_->itemMap()) {
        if (equalsIgnoringCase(name, key)) matches.push_back(name);
      }
      for (const auto& name : matches) tag_->removeItem(name);
      return;
    }
    tag_->removeItem(toTagLib(key));
  }

 private:
  TagLib::MP4::Tag* tag_;
};

const FormatKeys& mp4Keys() {
  static const FormatKeys keys = [] {
    FormatKeys k;
    auto set = [&](TagMember m, std::vector<std::string> names) {
      k.single[static_cast<size_t>(m)] = std::move(names);
    };
    set(TagMember::album, {"©alb"});
    set(TagMember::albumArtist, {"aART"});
    set(TagMember::artist, {"©ART"});
    set(TagMember::comment, {"©cmt"});
    set(TagMember::composer, {"©wrt"});
    set(TagMember::flagCompilation, {"cpil"});
    set(TagMember::genre, {"©gen", "gnre"});
    set(TagMember::labelFallback2, {itunes("ORGANIZATION")});
    set(TagMember::label, {itunes("LABEL")});
    set(TagMember::lyrics, {"©lyr"});
    set(TagMember::movement, {"©mvn"});
    set(TagMember::performer, {itunes("PERFORMER")});
    set(TagMember::labelFallback1, {itunes("PUBLISHER")});
    set(TagMember::rating, {itunes("RATING")});
    set(TagMember::title, {"©nam"});
    set(TagMember::work, {"©wrk"});
    set(TagMember::year, {"©day"});
    // trkn and disk hold number and total in one item, whereas the movement number and its total
    // are two items.
    k.pairs = {
        {TagMember::trackNumber,
         TagMember::trackNumberTotal,
         {"trkn"},
         {itunes("TRACKTOTAL")},
         false,
         true},
        {TagMember::diskNumber,
         TagMember::diskNumberTotal,
         {"disk"},
         {itunes("DISCTOTAL")},
         false,
         true},
        {TagMember::movementNumber,
         TagMember::movementNumberTotal,
         {"©mvi"},
         {"©mvc"},
         true,
         false},
    };
    return k;
  }();
  return keys;
}

TagLib::MP4::CoverArt::Format coverFormat(const std::string& mimeType) {
  using Format = TagLib::MP4::CoverArt::Format;
  if (mimeType == "image/jpeg") return Format::JPEG;
  if (mimeType == "image/png") return Format::PNG;
  if (mimeType == "image/bmp") return Format::BMP;
  if (mimeType == "image/gif") return Format::GIF;
  // Still stored: setPicture does not refuse a type that is not among the four.
  return Format::Unknown;
}

// Declaration order matters: file_ reads through stream_, and items_ points into file_.
class Mp4AudioFile : public AudioFile {
 public:
  explicit Mp4AudioFile(std::unique_ptr<TagLib::IOStream> stream)
      : stream_(std::move(stream)), file_(stream_.get()), items_(file_.tag()) {}

  // The tag is tested here because picture(), setPicture() and removePictures() use it without a
  // check of their own.
  bool valid() { return file_.isValid() && hasAudio(file_.audioProperties()) && file_.tag(); }

  AudioProperties audioProperties() const override { return propertiesOf(file_.audioProperties()); }

  // A valid file has a tag already, so there is nothing to create.
  TagItems& items(bool) override { return items_; }
  const FormatKeys& keys() const override { return mp4Keys(); }

  std::optional<std::vector<uint8_t>> picture() override {
    auto* tag = file_.tag();
    if (!tag->contains("covr")) return std::nullopt;
    const auto covers = tag->item("covr").toCoverArtList();
    if (covers.isEmpty()) return std::nullopt;
    // MP4 covers carry no picture type, so the first one stands for the front cover.
    return fromByteVector(covers.front().data());
  }

  bool setPicture(const Picture& picture) override {
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(coverFormat(picture.mimeType), toByteVector(picture.data)));
    // The new list replaces the whole item, so earlier covers go.
    file_.tag()->setItem("covr", covers);
    return true;
  }

  void removePictures() override { file_.tag()->removeItem("covr"); }

  bool save() override { return file_.save(); }

 private:
  std::unique_ptr<TagLib::IOStream> stream_;
  TagLib::MP4::File file_;
  Mp4Items items_;
};

}  // namespace

std::unique_ptr<AudioFile> openMp4File(std::unique_ptr<TagLib::IOStream> stream) {
  return openValid<Mp4AudioFile>(std::move(stream));
}

}  // namespace sorvella::quillon
