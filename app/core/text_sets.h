// Insertion-ordered sets of tag texts: the case-insensitive kind that keeps the first
// spelling added, and the exact kind.
//
// Both are immutable values, cheap to copy (implicitly shared lists). Equality compares the
// stored texts as sets (order does not count, spelling does); the hash follows it.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>

namespace sorvella {

// Membership by the lower-cased form of each text; iterates in order of first addition.
class CaseInsensitiveSet {
 public:
  class Builder;

  CaseInsensitiveSet() = default;
  // The texts in order, later spellings of a text already present dropped.
  static CaseInsensitiveSet of(const QStringList& texts);

  qsizetype size() const { return d_ ? d_->values.size() : 0; }
  bool isEmpty() const { return size() == 0; }
  // Whether a text equal to `text` when both are lower-cased is a member.
  bool contains(const QString& text) const;
  // As `contains`, for a text that is already lower-cased.
  bool containsLowered(const QString& lowered) const;
  // The members as first spelt, in order of addition.
  const QStringList& values() const { return d_ ? d_->values : empty().values; }
  // Their lower-cased forms, in the same order.
  const QStringList& lowered() const { return d_ ? d_->lowered : empty().lowered; }
  const QString& first() const { return values().first(); }
  QStringList::const_iterator begin() const { return values().begin(); }
  QStringList::const_iterator end() const { return values().end(); }

  bool operator==(const CaseInsensitiveSet& o) const;
  friend size_t qHash(const CaseInsensitiveSet& s, size_t seed = 0) { return s.hash(seed); }
  // "{a, b}"
  QString toString() const;

 private:
  struct Data {
    QStringList values;
    QStringList lowered;
    QHash<QString, qsizetype> index;  // only for sets too big for a linear search
  };
  static const Data& empty();
  qsizetype indexOfLowered(const QString& lowered) const;
  size_t hash(size_t seed) const;

  // One pointer, so that an album's nine sets stay small; equal sets of many albums share it.
  std::shared_ptr<const Data> d_;
};

class CaseInsensitiveSet::Builder {
 public:
  // Adds `text` unless a member has the same lower-cased form; `lowered` is that form.
  bool add(const QString& text, const QString& lowered);
  bool add(const QString& text) { return add(text, text.toLower()); }
  bool containsLowered(const QString& lowered) const;
  qsizetype size() const { return data_.values.size(); }
  CaseInsensitiveSet build() &&;

 private:
  qsizetype indexOfLowered(const QString& lowered) const;
  Data data_;
};

// An ordinary insertion-ordered set of texts.
class TextSet {
 public:
  TextSet() = default;
  static TextSet of(const QStringList& texts);

  qsizetype size() const { return values_.size(); }
  bool isEmpty() const { return values_.isEmpty(); }
  bool contains(const QString& text) const { return values_.contains(text); }
  const QStringList& values() const { return values_; }
  QStringList::const_iterator begin() const { return values_.begin(); }
  QStringList::const_iterator end() const { return values_.end(); }
  // Adds `text` when it is not a member yet.
  void add(const QString& text) {
    if (!values_.contains(text)) values_ << text;
  }

  bool operator==(const TextSet& o) const;
  friend size_t qHash(const TextSet& s, size_t seed = 0) { return s.hash(seed); }
  QString toString() const;

 private:
  size_t hash(size_t seed) const;
  QStringList values_;
};

}  // namespace sorvella
