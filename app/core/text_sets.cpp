/*
 * Builds, searches and compares insertion-ordered sets of texts. For the case-insensitive kind, a
 * Builder collects spellings and lower-cased forms in parallel lists, then `build` moves them into
 * a block that copies of the set share. An empty set has no block, and the accessors fall back to
 * one static empty one.
 */
#include "core/text_sets.h"

namespace sorvella {

namespace {

// Sets this small are searched linearly; bigger ones get a hash index.
constexpr qsizetype kLinearLimit = 12;

// One direction is enough because neither list holds duplicates: with equal sizes, every member of
// `a` being in `b` leaves no room for extras.
bool sameMembers(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  for (const QString& s : a) {
    if (!b.contains(s)) return false;
  }
  return true;
}

// Addition makes the sum independent of order, as equality is; the seed enters only at the end.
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

const CaseInsensitiveSet::Data& CaseInsensitiveSet::empty() {
  static const Data none;
  return none;
}

// An empty index means a small set, not a missing member, so the linear search takes over.
qsizetype CaseInsensitiveSet::indexOfLowered(const QString& lowered) const {
  if (!d_) return -1;
  if (!d_->index.isEmpty()) return d_->index.value(lowered, -1);
  return d_->lowered.indexOf(lowered);
}

bool CaseInsensitiveSet::contains(const QString& text) const {
  return indexOfLowered(text.toLower()) >= 0;
}

bool CaseInsensitiveSet::containsLowered(const QString& lowered) const {
  return indexOfLowered(lowered) >= 0;
}

bool CaseInsensitiveSet::operator==(const CaseInsensitiveSet& o) const {
  // Members compare by their lower-cased forms: sets spelt differently are equal.
  return d_ == o.d_ || sameMembers(lowered(), o.lowered());
}

QString CaseInsensitiveSet::toString() const {
  return braced(values());
}

qsizetype CaseInsensitiveSet::Builder::indexOfLowered(const QString& lowered) const {
  if (!data_.index.isEmpty()) return data_.index.value(lowered, -1);
  return data_.lowered.indexOf(lowered);
}

bool CaseInsensitiveSet::Builder::containsLowered(const QString& lowered) const {
  return indexOfLowered(lowered) >= 0;
}

bool CaseInsensitiveSet::Builder::add(const QString& text, const QString& lowered) {
  if (indexOfLowered(lowered) >= 0) return false;
  data_.values << text;
  data_.lowered << lowered;
  // The 13th member builds the index from all thirteen; later ones add only themselves. Positions
  // must match the lists.
  if (data_.lowered.size() > kLinearLimit) {
    if (data_.index.isEmpty()) {
      for (qsizetype i = 0; i < data_.lowered.size(); ++i) data_.index.insert(data_.lowered[i], i);
    } else {
      data_.index.insert(lowered, data_.lowered.size() - 1);
    }
  }
  return true;
}

// Takes the builder's contents, so it is not for further adding. Spare capacity is released
// because the block never grows again.
CaseInsensitiveSet CaseInsensitiveSet::Builder::build() && {
  CaseInsensitiveSet set;
  if (data_.values.isEmpty()) return set;
  data_.values.squeeze();
  data_.lowered.squeeze();
  set.d_ = std::make_shared<const Data>(std::move(data_));
  return set;
}

TextSet TextSet::of(const QStringList& texts) {
  TextSet s;
  for (const QString& t : texts) s.add(t);
  return s;
}

bool TextSet::operator==(const TextSet& o) const {
  return sameMembers(values_, o.values_);
}

QString TextSet::toString() const {
  return braced(values_);
}

// Hashes the lower-cased forms to agree with equality: {Rock} and {rock} are equal and must hash
// alike.
size_t CaseInsensitiveSet::hash(size_t seed) const {
  return unorderedHash(lowered(), seed);
}
size_t TextSet::hash(size_t seed) const {
  return unorderedHash(values_, seed);
}

}  // namespace sorvella
