// MP3 files: ID3v2 tags, versions 2.3 and 2.4, kept in the version they have.
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tiostream.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <algorithm>

#include "native/quillon/audio_file.h"
#include "native/quillon/taglib_text.h"

namespace sorvella::quillon {
namespace {

using TagLib::ID3v2::AttachedPictureFrame;
using TagLib::ID3v2::CommentsFrame;
using TagLib::ID3v2::Frame;
using TagLib::ID3v2::PopularimeterFrame;
using TagLib::ID3v2::TextIdentificationFrame;
using TagLib::ID3v2::UnsynchronizedLyricsFrame;
using TagLib::ID3v2::UserTextIdentificationFrame;

constexpr std::string_view kUserTextPrefix = "TXXX:";

// Comment frames that players use for their own data ("iTunNORM" and the like) are no
// comment of the user's.
bool isUserComment(const CommentsFrame* frame) {
  // Compares by prefix and without regard to case, so "iTunNORM" and "iTunSMPB" both count as a
  // player's own data.
  return !frame->description().upper().startsWith("ITUN");
}

// Genres may be ID3v1 numbers.
std::optional<std::string> genres(const TagLib::StringList& fields) {
  TagLib::StringList names;
  for (const auto& field : fields) {
    bool isNumber = false;
    const int n = field.toInt(&isNumber);
    // "17" becomes "Rock", so the fields "17" and "Rock" give one name. 255 lies past the table,
    // comes back empty and is dropped; 300 is out of range and stays as text.
    const auto genre = isNumber && n >= 0 && n <= 255 ? TagLib::ID3v1::genre(n) : field;
    if (!genre.isEmpty() && !names.contains(genre)) names.append(genre);
  }
  return joined(names);
}

// Shows the ID3v2 frames as item texts under their frame IDs, with user text frames as "TXXX:"
// plus the upper-cased description. The tag belongs to the MPEG file and may be null, which
// texts() and remove() accept; set() needs a tag, so items(true) has to come first.
class Id3v2Items : public TagItems {
 public:
  explicit Id3v2Items(TagLib::ID3v2::Tag* tag) : tag_(tag) {}

  ItemTexts texts() const override {
    ItemTexts out;
    if (!tag_) return out;
    const CommentsFrame* comment = nullptr;
    for (auto* frame : tag_->frameList()) {
      const std::string id(frame->frameID().data(), frame->frameID().size());
      // User text has to be tested before plain text: its class derives from
      // TextIdentificationFrame, so the last branch would take it too and list it under "TXXX".
      if (auto* u = dynamic_cast<UserTextIdentificationFrame*>(frame)) {
        auto fields = u->fieldList();
        // TagLib lists it as the first field; left in, it would be joined to the value.
        if (!fields.isEmpty()) fields.erase(fields.begin());  // the description
        if (auto text = joined(fields)) {
          out.emplace(std::string(kUserTextPrefix) + asciiUpper(fromTagLib(u->description())),
                      std::move(*text));
        }
      } else if (auto* c = dynamic_cast<CommentsFrame*>(frame)) {
        // A comment without description before any other of the user's comments.
        if (!isUserComment(c) || c->text().isEmpty()) continue;
        // With comments described "a", then "", then "b", the second replaces the first and the
        // third does not replace the second.
        if (!comment || (c->description().isEmpty() && !comment->description().isEmpty()))
          comment = c;
      } else if (auto* l = dynamic_cast<UnsynchronizedLyricsFrame*>(frame)) {
        if (!l->text().isEmpty()) out.emplace("USLT", fromTagLib(l->text()));
      } else if (auto* p = dynamic_cast<PopularimeterFrame*>(frame)) {
        out.emplace("POPM", std::to_string(p->rating()));
      } else if (auto* t = dynamic_cast<TextIdentificationFrame*>(frame)) {
        // The first frame of an ID that gave a text wins; a later one is not joined to it.
        if (out.count(id)) continue;
        if (auto text = id == "TCON" ? genres(t->fieldList()) : joined(t->fieldList())) {
          out.emplace(id, std::move(*text));
        }
      }
    }
    if (comment) out.emplace("COMM", fromTagLib(comment->text()));
    return out;
  }

  // Replaces what is under the key by one new frame, which the tag owns after addFrame; an
  // existing POPM frame is the exception and is changed in place.
  bool set(const std::string& key, const std::string& value) override {
    const auto encoding = textEncoding();
    if (key.rfind(kUserTextPrefix, 0) == 0) {
      const std::string name = key.substr(kUserTextPrefix.size());
      // The match ignores case, so a frame described "Label" goes before "LABEL" is written.
      remove(key);
      auto* f = new UserTextIdentificationFrame(encoding);
      f->setDescription(toTagLib(name));
      f->setText(toTagLib(value));
      tag_->addFrame(f);
      return true;
    }
    if (key == "COMM") {
      // The language has to be taken from the old comments while they are removed; without an old
      // one it is "eng".
      TagLib::ByteVector language = removeComments();
      auto* f = new CommentsFrame(encoding);
      f->setLanguage(language.size() == 3 ? language : TagLib::ByteVector("eng"));
      f->setText(toTagLib(value));
      tag_->addFrame(f);
      return true;
    }
    if (key == "USLT") {
      TagLib::ByteVector language("eng");
      for (auto* frame : tag_->frameList("USLT")) {
        if (auto* l = dynamic_cast<UnsynchronizedLyricsFrame*>(frame)) language = l->language();
      }
      tag_->removeFrames("USLT");
      auto* f = new UnsynchronizedLyricsFrame(encoding);
      f->setLanguage(language.size() == 3 ? language : TagLib::ByteVector("eng"));
      f->setText(toTagLib(value));
      tag_->addFrame(f);
      return true;
    }
    if (key == "POPM") {
      // The popularimeter's rating is one byte, 0 to 255.
      auto rating = parseNumber(value);
      if (!rating || *rating > 255) return false;
      // An existing frame gets just the new rating, so its e-mail and play counter survive; with
      // several, the first is changed, the one that texts() shows.
      const auto& frames = tag_->frameList("POPM");
      for (auto* frame : frames) {
        if (auto* p = dynamic_cast<PopularimeterFrame*>(frame)) {
          p->setRating(static_cast<int>(*rating));
          return true;
        }
      }
      auto* p = new PopularimeterFrame();
      p->setRating(static_cast<int>(*rating));
      tag_->addFrame(p);
      return true;
    }
    // Here the key is the frame ID itself, such as "TIT2". All frames with that ID go, so one
    // value remains.
    const TagLib::ByteVector id(key.c_str());
    tag_->removeFrames(id);
    auto* f = new TextIdentificationFrame(id, encoding);
    f->setText(toTagLib(value));
    tag_->addFrame(f);
    return true;
  }

  void remove(const std::string& key) override {
    if (!tag_) return;
    // Looks the frame up afresh after each removal and ends once no description matches, so
    // duplicates that differ in case go too.
    if (key.rfind(kUserTextPrefix, 0) == 0) {
      while (auto* f = userText(key.substr(kUserTextPrefix.size()))) tag_->removeFrame(f);
      return;
    }
    if (key == "COMM") {
      removeComments();
      return;
    }
    tag_->removeFrames(TagLib::ByteVector(key.c_str()));
  }

 private:
  // A tag newly made by TagLib counts as version 4 and gets UTF-8; save() tests the same version,
  // so the encoding fits what is written.
  TagLib::String::Type textEncoding() const {
    // ID3v2.3 has no UTF-8.
    return tag_->header()->majorVersion() == 3 ? TagLib::String::UTF16 : TagLib::String::UTF8;
  }

  UserTextIdentificationFrame* userText(const std::string& name) const {
    for (auto* frame : tag_->frameList("TXXX")) {
      auto* f = dynamic_cast<UserTextIdentificationFrame*>(frame);
      if (f && equalsIgnoringCase(f->description(), name)) return f;
    }
    return nullptr;
  }

  // Removes the user's comments and gives the language of the last one.
  TagLib::ByteVector removeComments() {
    TagLib::ByteVector language;
    // A copy of the list, because removeFrame changes the tag's own list during the loop.
    const auto frames = tag_->frameList("COMM");
    for (auto* frame : frames) {
      auto* c = dynamic_cast<CommentsFrame*>(frame);
      if (!c || !isUserComment(c)) continue;
      // Read before the removal, which deletes the frame.
      language = c->language();
      tag_->removeFrame(c);
    }
    return language;
  }

  TagLib::ID3v2::Tag* tag_;
};

// TDRC serves for the year in version 2.3 tags too: TagLib turns TYER into it on reading and back
// on saving.
const FormatKeys& id3v2Keys() {
  static const FormatKeys keys = [] {
    FormatKeys k;
    auto set = [&](TagMember m, std::vector<std::string> names) {
      k.single[static_cast<size_t>(m)] = std::move(names);
    };
    set(TagMember::album, {"TALB"});
    set(TagMember::albumArtist, {"TPE2"});
    set(TagMember::artist, {"TPE1"});
    set(TagMember::comment, {"COMM", "TXXX:COMMENT"});
    set(TagMember::composer, {"TCOM"});
    set(TagMember::flagCompilation, {"TCMP", "TXXX:COMPILATION", "TXXX:TCMP"});
    set(TagMember::genre, {"TCON"});
    set(TagMember::labelFallback2, {"TXXX:ORGANIZATION"});
    set(TagMember::label, {"TXXX:LABEL"});
    set(TagMember::lyrics, {"USLT", "TXXX:LYRICS"});
    set(TagMember::movement, {"MVNM", "TXXX:MOVEMENTNAME"});
    set(TagMember::performer, {"TXXX:PERFORMER"});
    set(TagMember::labelFallback1, {"TPUB"});
    set(TagMember::rating, {"POPM"});
    set(TagMember::title, {"TIT2"});
    // Taggers without a work frame keep the work in the content group.
    set(TagMember::work, {"TXXX:WORK", "TIT1"});
    set(TagMember::year, {"TDRC"});
    k.pairs = {
        {TagMember::trackNumber,
         TagMember::trackNumberTotal,
         {"TRCK"},
         {"TXXX:TRACKTOTAL", "TXXX:TOTALTRACKS"},
         false,
         false},
        {TagMember::diskNumber,
         TagMember::diskNumberTotal,
         {"TPOS"},
         {"TXXX:DISCTOTAL", "TXXX:TOTALDISCS"},
         false,
         false},
        {TagMember::movementNumber,
         TagMember::movementNumberTotal,
         {"MVIN"},
         {"TXXX:MOVEMENTTOTAL"},
         false,
         false},
    };
    return k;
  }();
  return keys;
}

class MpegAudioFile : public AudioFile {
 public:
  explicit MpegAudioFile(std::unique_ptr<TagLib::IOStream> stream)
      : stream_(std::move(stream)),
        file_(stream_.get(), TagLib::ID3v2::FrameFactory::instance()),
        items_(file_.ID3v2Tag(false)) {}

  bool valid() { return file_.isValid() && hasAudio(file_.audioProperties()); }

  AudioProperties audioProperties() const override { return propertiesOf(file_.audioProperties()); }

  TagItems& items(bool create) override {
    // The view made in the constructor holds null for a file without an ID3v2 tag; this one points
    // at a tag that exists.
    if (create) items_ = Id3v2Items(file_.ID3v2Tag(true));
    return items_;
  }
  const FormatKeys& keys() const override { return id3v2Keys(); }

  std::optional<std::vector<uint8_t>> picture() override {
    auto* tag = file_.ID3v2Tag(false);
    if (!tag) return std::nullopt;
    const AttachedPictureFrame* first = nullptr;
    // Stops at the first front cover; otherwise the first picture of another type is remembered
    // and given at the end.
    for (auto* frame : tag->frameList("APIC")) {
      auto* p = dynamic_cast<AttachedPictureFrame*>(frame);
      if (!p) continue;
      if (p->type() == AttachedPictureFrame::FrontCover) return fromByteVector(p->picture());
      if (!first) first = p;
    }
    if (first) return fromByteVector(first->picture());
    return std::nullopt;
  }

  bool setPicture(const Picture& picture) override {
    // Gets the tag from the file and creates it if needed, so no prior items(true) is required.
    // Pictures of other types are removed as well.
    auto* tag = file_.ID3v2Tag(true);
    tag->removeFrames("APIC");
    auto* p = new AttachedPictureFrame();
    p->setType(AttachedPictureFrame::FrontCover);
    p->setMimeType(toTagLib(picture.mimeType));
    p->setPicture(toByteVector(picture.data));
    tag->addFrame(p);
    return true;
  }

  void removePictures() override {
    if (auto* tag = file_.ID3v2Tag(false)) tag->removeFrames("APIC");
  }

  bool save() override {
    auto* tag = file_.ID3v2Tag(false);
    // A 2.3 tag stays 2.3; any other version, 2.2 included, is written as 2.4.
    const auto version =
        tag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    // Writes the ID3v2 tag alone: StripNone leaves an ID3v1 or APE tag in the file, and
    // DoNotDuplicate keeps TagLib from copying values between the tags.
    return file_.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                      TagLib::File::DoNotDuplicate);
  }

 private:
  // The file reads through the stream and the items point into the file, so the members must keep
  // this order.
  std::unique_ptr<TagLib::IOStream> stream_;
  TagLib::MPEG::File file_;
  Id3v2Items items_;
};

}  // namespace

std::unique_ptr<AudioFile> openMpegFile(std::unique_ptr<TagLib::IOStream> stream) {
  return openValid<MpegAudioFile>(std::move(stream));
}

}  // namespace sorvella::quillon
