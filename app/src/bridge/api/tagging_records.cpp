/*
 * Builds checked tag writes and gives the tag records their text and hash forms. What concerns a
 * Tag runs through forEachTagMember, so its text, its hash and the variant names all follow one
 * member walk. A Field comes into being through two factories that refuse a member of the wrong
 * kind by throwing.
 */
#include "src/bridge/api/tagging_records.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "src/bridge/api/tag_members.h"

namespace sorvella {
namespace {

using quillon::MemberKind;

// A text is returned bare, without quotes, so an absent text and the text "null" read the same.
template <typename T>
QString valueText(const std::optional<T>& value) {
  if (!value) return QStringLiteral("null");
  if constexpr (std::is_same_v<T, QString>) {
    return *value;
  } else {
    return QString::number(*value);
  }
}

template <typename T>
size_t hashOf(const std::optional<T>& value) {
  if (!value) return 0x9e3779b9u;
  return ::qHash(*value);
}

}  // namespace

QString Properties::toString() const {
  return QStringLiteral(
             "Properties(bitrate: %1, auxValue: %2, duration: %3, modified: %4, "
             "sampleRate: %5, size: %6)")
      .arg(bitrate)
      .arg(auxValue)
      .arg(duration)
      .arg(modified)
      .arg(sampleRate)
      .arg(size);
}

QString Tag::toString() const {
  QStringList parts;
  forEachTagMember(*this, [&](const char* name, const auto& member) {
    parts << QString::fromLatin1(name) + ": " + valueText(member);
  });
  return "Tag(" + parts.join(", ") + ")";
}

QString TagReadResponse::toString() const {
  return "TagReadResponse(properties: " + properties.toString() + ", tag: " + tag.toString() + ")";
}

// Whether the member is writable is asked first, so memberKind is consulted only for a member that
// passed. An absent value is accepted.
Field Field::text(Variant variant, std::optional<QString> value) {
  const auto n = static_cast<uint32_t>(variant);
  if (!quillon::isWritableMember(n) || quillon::memberKind(variant) != MemberKind::text)
    throw std::invalid_argument("member " + std::to_string(n) + " is no text field");
  return Field(variant, std::move(value), std::nullopt);
}

// The size of the value is not looked at here: 300 for flagCompilation makes a Field, although Tag
// holds that member as a quint8.
Field Field::number(Variant variant, std::optional<qint64> value) {
  const auto n = static_cast<uint32_t>(variant);
  if (!quillon::isWritableMember(n) || quillon::memberKind(variant) == MemberKind::text)
    throw std::invalid_argument("member " + std::to_string(n) + " is no number field");
  return Field(variant, std::nullopt, value);
}

// Counts the members of an empty Tag as they are visited, so a variant's number must equal its
// place in the walk: variant 2 takes the third name. A number past the end gives an empty text.
QString Field::variantName(Variant variant) {
  QString name;
  Tag names;
  int index = 0;
  forEachTagMember(names, [&](const char* memberName, const auto&) {
    if (index++ == static_cast<int>(variant)) name = QString::fromLatin1(memberName);
  });
  return name;
}

QString Field::toString() const {
  const QString value = isText() ? valueText(text_) : valueText(number_);
  return "Field." + variantName(variant_) + "(field0: " + value + ")";
}

size_t qHash(const Properties& p, size_t) {
  return ::qHash(p.bitrate) ^ ::qHash(p.auxValue) ^ ::qHash(p.duration) ^ ::qHash(p.modified) ^
         ::qHash(p.sampleRate) ^ ::qHash(p.size);
}

size_t qHash(const Tag& t, size_t) {
  // XOR takes no account of position: a Tag with only the album "Blue" hashes like one with only
  // the title "Blue", and operator== tells them apart.
  size_t hash = 0;
  forEachTagMember(t, [&](const char*, const auto& member) { hash ^= hashOf(member); });
  return hash;
}

size_t qHash(const TagReadResponse& r, size_t) {
  return qHash(r.properties) ^ qHash(r.tag);
}

size_t qHash(const Field& f, size_t seed) {
  return qHashMulti(seed, static_cast<uint32_t>(f.variant()),
                    f.isText() ? hashOf(f.textValue()) : hashOf(f.numberValue()));
}

// Compares paths exactly as text, so a path spelt differently, or one that was not part of the
// write, gives false.
bool WriteOutcome::failed(const QString& path) const {
  return std::any_of(failures.begin(), failures.end(),
                     [&](const FileWriteFailure& f) { return f.path == path; });
}

}  // namespace sorvella
