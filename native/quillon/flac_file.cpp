// FLAC files: Xiph comments and picture blocks.
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/flacproperties.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/tiostream.h>
#include <taglib/xiphcomment.h>

#include "native/quillon/audio_file.h"
#include "native/quillon/taglib_text.h"

namespace sorvella::quillon {
namespace {

// Shows a Xiph comment as item texts. The comment belongs to the FLAC file and may be null:
// texts() is then empty and remove() does nothing, but set() uses it unchecked, so items(true) has
// to come first.
class XiphItems : public TagItems {
 public:
  explicit XiphItems(TagLib::Ogg::XiphComment* comment) : comment_(comment) {}

  ItemTexts texts() const override {
    ItemTexts out;
    if (!comment_) return out;
    for (const auto& [name, values] : comment_->fieldListMap()) {
      // Several values under one name, such as two ARTIST fields, go through joined() into one
      // text; a name for which it gives nothing is left out.
      if (auto text = joined(values)) out.emplace(fromTagLib(name), std::move(*text));
    }
    return out;
  }
  bool set(const std::string& key, const std::string& value) override {
    // The last argument replaces the values already under this name instead of adding one more.
    comment_->addField(toTagLib(key), toTagLib(value), true);
    return true;
  }
  void remove(const std::string& key) override {
    // TagLib keeps field names in upper case, so a key in other letters is matched only after
    // this.
    if (comment_) comment_->removeFields(toTagLib(key).upper());
  }

 private:
  TagLib::Ogg::XiphComment* comment_;
};

const FormatKeys& xiphKeys() {
  static const FormatKeys keys = [] {
    FormatKeys k;
    auto set = [&](TagMember m, std::vector<std::string> names) {
      k.single[static_cast<size_t>(m)] = std::move(names);
    };
    set(TagMember::album, {"ALBUM"});
    set(TagMember::albumArtist, {"ALBUMARTIST", "ALBUM ARTIST"});
    set(TagMember::artist, {"ARTIST"});
    set(TagMember::comment, {"COMMENT", "DESCRIPTION"});
    set(TagMember::composer, {"COMPOSER"});
    set(TagMember::flagCompilation, {"COMPILATION"});
    set(TagMember::genre, {"GENRE"});
    set(TagMember::labelFallback2, {"ORGANIZATION"});
    set(TagMember::label, {"LABEL"});
    set(TagMember::lyrics, {"LYRICS", "UNSYNCEDLYRICS"});
    set(TagMember::movement, {"MOVEMENTNAME"});
    set(TagMember::performer, {"PERFORMER"});
    set(TagMember::labelFallback1, {"PUBLISHER"});
    set(TagMember::rating, {"RATING"});
    set(TagMember::title, {"TITLE"});
    set(TagMember::work, {"WORK"});
    set(TagMember::year, {"DATE", "YEAR"});
    k.pairs = {
        {TagMember::trackNumber,
         TagMember::trackNumberTotal,
         {"TRACKNUMBER"},
         {"TRACKTOTAL", "TOTALTRACKS"},
         true,
         false},
        {TagMember::diskNumber,
         TagMember::diskNumberTotal,
         {"DISCNUMBER"},
         {"DISCTOTAL", "TOTALDISCS"},
         true,
         false},
        {TagMember::movementNumber,
         TagMember::movementNumberTotal,
         {"MOVEMENT", "MOVEMENTNUMBER"},
         {"MOVEMENTTOTAL", "MOVEMENTCOUNT"},
         true,
         false},
    };
    return k;
  }();
  return keys;
}

// The stream is declared before the file and the file before the items, because each is built from
// the one above it; destruction runs the other way, so the file never outlives its stream.
class FlacAudioFile : public AudioFile {
 public:
  explicit FlacAudioFile(std::unique_ptr<TagLib::IOStream> stream)
      : stream_(std::move(stream)),
        file_(stream_.get(), TagLib::ID3v2::FrameFactory::instance()),
        items_(file_.xiphComment(false)) {}

  bool valid() { return file_.isValid() && hasAudio(file_.audioProperties()); }

  AudioProperties audioProperties() const override { return propertiesOf(file_.audioProperties()); }

  TagItems& items(bool create) override {
    // The earlier view may hold a null pointer; after this it points at a comment that exists.
    if (create) items_ = XiphItems(file_.xiphComment(true));
    return items_;
  }
  const FormatKeys& keys() const override { return xiphKeys(); }

  std::optional<std::vector<uint8_t>> picture() override {
    const auto pictures = file_.pictureList();
    if (pictures.isEmpty()) return std::nullopt;
    // The first front cover wins; without one the first picture of whatever type is given, so a
    // file with just a back cover still shows an image.
    for (auto* p : pictures) {
      if (p->type() == TagLib::FLAC::Picture::FrontCover) return fromByteVector(p->data());
    }
    return fromByteVector(pictures.front()->data());
  }

  bool setPicture(const Picture& picture) override {
    // Drops pictures of every type, back covers and booklets included, so the new one is the only
    // picture left.
    file_.removePictures();
    auto* p = new TagLib::FLAC::Picture();
    p->setType(TagLib::FLAC::Picture::FrontCover);
    p->setMimeType(toTagLib(picture.mimeType));
    p->setData(toByteVector(picture.data));
    // The file owns the picture from here and deletes it.
    file_.addPicture(p);
    return true;
  }

  void removePictures() override { file_.removePictures(); }

  bool save() override { return file_.save(); }

 private:
  std::unique_ptr<TagLib::IOStream> stream_;
  TagLib::FLAC::File file_;
  XiphItems items_;
};

}  // namespace

std::unique_ptr<AudioFile> openFlacFile(std::unique_ptr<TagLib::IOStream> stream) {
  return openValid<FlacAudioFile>(std::move(stream));
}

}  // namespace sorvella::quillon
