#include "core/text_sets.h"

namespace sorvella {

namespace {

// Sets this small are searched linearly; bigger ones get a hash index.
constexpr qsizetype kLinearLimit = 12;

bool sameMembers(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  for (const QString& s : a) {
    if (!b.contains(s)) return false;
  }
  return true;
}

size_t unorderedHash(const QStringList& values, size_t seed) {
  size_t h = 0;
  for (const QString& s : values) h += qHash(s, 0);
  return qHashMulti(seed, h, values.size());
}

QString braced(const QStringList& values) {
  return u'{' + values.join(QStringLiteral(", ")) + u'}';
}

}  // namespace

CaseInsensitiveSet CaseInsensitiveSet::of(const QStringList& texts) {
  Builder b;
  for (const QString& t : texts) b.add(t);
  return std::move(b).build();
}

qsizetype CaseInsensitiveSet::indexOfLowered(const QString& lowered) const {
  if (!index_.isEmpty()) return index_.value(lowered, -1);
  return lowered_.indexOf(lowered);
}

bool CaseInsensitiveSet::contains(const QString& text) const {
  return indexOfLowered(text.toLower()) >= 0;
}

bool CaseInsensitiveSet::containsLowered(const QString& lowered) const {
  return indexOfLowered(lowered) >= 0;
}

bool CaseInsensitiveSet::operator==(const CaseInsensitiveSet& o) const {
  return sameMembers(values_, o.values_);
}

QString CaseInsensitiveSet::toString() const { return braced(values_); }

bool CaseInsensitiveSet::Builder::containsLowered(const QString& lowered) const {
  return set_.indexOfLowered(lowered) >= 0;
}

bool CaseInsensitiveSet::Builder::add(const QString& text, const QString& lowered) {
  if (set_.indexOfLowered(lowered) >= 0) return false;
  set_.values_ << text;
  set_.lowered_ << lowered;
  if (set_.lowered_.size() > kLinearLimit) {
    if (set_.index_.isEmpty()) {
      for (qsizetype i = 0; i < set_.lowered_.size(); ++i) set_.index_.insert(set_.lowered_[i], i);
    } else {
      set_.index_.insert(lowered, set_.lowered_.size() - 1);
    }
  }
  return true;
}

CaseInsensitiveSet CaseInsensitiveSet::Builder::build() && {
  set_.values_.squeeze();
  set_.lowered_.squeeze();
  return std::move(set_);
}

TextSet TextSet::of(const QStringList& texts) {
  TextSet s;
  for (const QString& t : texts) s.add(t);
  return s;
}

bool TextSet::operator==(const TextSet& o) const { return sameMembers(values_, o.values_); }

QString TextSet::toString() const { return braced(values_); }

size_t CaseInsensitiveSet::hash(size_t seed) const { return unorderedHash(values_, seed); }
size_t TextSet::hash(size_t seed) const { return unorderedHash(values_, seed); }

}  // namespace sorvella
