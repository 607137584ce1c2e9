// Splitting multi-valued tag texts at the configured split characters.
//
// A value is split where one of the split characters stands, together with the white space
// around it: what a pattern of the form `\s*[<characters>]\s*` does, with the class built from
// the characters themselves, each standing for itself, so that no stored text can make an
// invalid pattern. The one exception: the two-character sequences backslash-r and backslash-n
// stand for a carriage return and a line feed, which is how the default set reaches line
// breaks.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace sorvella {

class TagSplitter {
 public:
  // No splitting when `splitCharacters` is empty or blank.
  explicit TagSplitter(const QString& splitCharacters = {});

  bool splits() const { return !set_.empty(); }
  // The code points of the character class, in order of first appearance.
  const std::vector<char32_t>& characters() const { return set_; }

  // Appends the parts of `value` to `out` as views into it: trimmed, split at every
  // separator, empty parts dropped. Without split characters, the trimmed value alone (nothing
  // when it is empty).
  void split(QStringView value, std::vector<QStringView>& out) const;
  QStringList parts(QStringView value) const;

 private:
  bool contains(char32_t c) const;

  std::vector<char32_t> set_;
  quint64 ascii_[2] = {0, 0};
};

}  // namespace sorvella
