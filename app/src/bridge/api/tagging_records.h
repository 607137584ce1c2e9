// The records that the native tagging operations pass and return.
#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "native/quillon/quillon_interface.h"

namespace sorvella {

// The audio properties of one file, in wire order.
struct Properties {
  quint32 bitrate = 0;     // kilobits per second
  quint64 auxValue = 0;    // never read
  quint64 duration = 0;    // whole seconds
  quint64 modified = 0;    // whole seconds since the Unix epoch
  quint32 sampleRate = 0;  // Hz
  quint64 size = 0;        // bytes

  bool operator==(const Properties&) const = default;
  QString toString() const;
};

// The tag values of one file, members 0 to 22 in wire order.
struct Tag {
  std::optional<QString> album;
  std::optional<QString> albumArtist;
  std::optional<QString> artist;
  std::optional<QString> comment;
  std::optional<QString> composer;
  std::optional<quint32> diskNumber;
  std::optional<quint32> diskNumberTotal;
  std::optional<quint8> flagCompilation;
  std::optional<QString> genre;
  std::optional<QString> labelFallback2;
  std::optional<QString> label;
  std::optional<QString> lyrics;
  std::optional<QString> movement;
  std::optional<quint32> movementNumber;
  std::optional<quint32> movementNumberTotal;
  std::optional<QString> performer;
  std::optional<QString> labelFallback1;
  std::optional<quint32> rating;
  std::optional<QString> title;
  std::optional<quint32> trackNumber;
  std::optional<quint32> trackNumberTotal;
  std::optional<QString> work;
  std::optional<quint32> year;

  bool operator==(const Tag&) const = default;
  QString toString() const;
};

struct TagReadResponse {
  Properties properties;
  Tag tag;

  bool operator==(const TagReadResponse&) const = default;
  QString toString() const;
};

// A file that a write left byte for byte as it was, and why, in the library's words.
struct FileWriteFailure {
  QString path;
  QString reason;

  bool operator==(const FileWriteFailure&) const = default;
};

// The answer of a write into files: every file not listed was written whole. True when
// nothing failed, so a caller that needs only that can test it as a bool.
struct WriteOutcome {
  std::vector<FileWriteFailure> failures;

  explicit operator bool() const { return failures.empty(); }
  bool failed(const QString& path) const;
  bool operator==(const WriteOutcome&) const = default;
};

// One tag member with its new value: the argument of writeTags. Numbers are kept as given
// (the editor may pass a negative or too large one) and are checked against the member's
// wire type before anything is sent.
class Field {
 public:
  using Variant = quillon::TagMember;

  static Field album(std::optional<QString> v) { return text(Variant::album, std::move(v)); }
  static Field albumArtist(std::optional<QString> v) {
    return text(Variant::albumArtist, std::move(v));
  }
  static Field artist(std::optional<QString> v) { return text(Variant::artist, std::move(v)); }
  static Field comment(std::optional<QString> v) { return text(Variant::comment, std::move(v)); }
  static Field composer(std::optional<QString> v) { return text(Variant::composer, std::move(v)); }
  static Field diskNumber(std::optional<qint64> v) { return number(Variant::diskNumber, v); }
  static Field diskNumberTotal(std::optional<qint64> v) {
    return number(Variant::diskNumberTotal, v);
  }
  static Field flagCompilation(std::optional<qint64> v) {
    return number(Variant::flagCompilation, v);
  }
  static Field genre(std::optional<QString> v) { return text(Variant::genre, std::move(v)); }
  static Field label(std::optional<QString> v) { return text(Variant::label, std::move(v)); }
  static Field lyrics(std::optional<QString> v) { return text(Variant::lyrics, std::move(v)); }
  static Field movement(std::optional<QString> v) { return text(Variant::movement, std::move(v)); }
  static Field movementNumber(std::optional<qint64> v) {
    return number(Variant::movementNumber, v);
  }
  static Field movementNumberTotal(std::optional<qint64> v) {
    return number(Variant::movementNumberTotal, v);
  }
  static Field performer(std::optional<QString> v) {
    return text(Variant::performer, std::move(v));
  }
  static Field rating(std::optional<qint64> v) { return number(Variant::rating, v); }
  static Field title(std::optional<QString> v) { return text(Variant::title, std::move(v)); }
  static Field trackNumber(std::optional<qint64> v) { return number(Variant::trackNumber, v); }
  static Field trackNumberTotal(std::optional<qint64> v) {
    return number(Variant::trackNumberTotal, v);
  }
  static Field work(std::optional<QString> v) { return text(Variant::work, std::move(v)); }
  static Field year(std::optional<qint64> v) { return number(Variant::year, v); }

  // The variant of a writable member with a text (text members) or a number (the others);
  // throws std::invalid_argument for members 9 and 16 or a value of the wrong kind.
  static Field text(Variant variant, std::optional<QString> value);
  static Field number(Variant variant, std::optional<qint64> value);

  Variant variant() const { return variant_; }
  bool isText() const { return quillon::memberKind(variant_) == quillon::MemberKind::text; }
  const std::optional<QString>& textValue() const { return text_; }
  const std::optional<qint64>& numberValue() const { return number_; }
  bool hasValue() const { return text_.has_value() || number_.has_value(); }

  // "Field.album(field0: Blue)"; an absent value is written "null".
  QString toString() const;
  static QString variantName(Variant variant);

  bool operator==(const Field&) const = default;

 private:
  Field(Variant variant, std::optional<QString> text, std::optional<qint64> number)
      : variant_(variant), text_(std::move(text)), number_(number) {}

  Variant variant_;
  std::optional<QString> text_;
  std::optional<qint64> number_;
};

size_t qHash(const Properties& p, size_t seed = 0);
size_t qHash(const Tag& t, size_t seed = 0);
size_t qHash(const TagReadResponse& r, size_t seed = 0);
size_t qHash(const Field& f, size_t seed = 0);

}  // namespace sorvella

template <>
struct std::hash<sorvella::Tag> {
  size_t operator()(const sorvella::Tag& t) const noexcept { return sorvella::qHash(t); }
};
template <>
struct std::hash<sorvella::Properties> {
  size_t operator()(const sorvella::Properties& p) const noexcept { return sorvella::qHash(p); }
};
template <>
struct std::hash<sorvella::TagReadResponse> {
  size_t operator()(const sorvella::TagReadResponse& r) const noexcept {
    return sorvella::qHash(r);
  }
};
template <>
struct std::hash<sorvella::Field> {
  size_t operator()(const sorvella::Field& f) const noexcept { return sorvella::qHash(f); }
};
