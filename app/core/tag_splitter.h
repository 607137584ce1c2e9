// Splitting multi-valued tag texts at the configured split characters.
//
// A value is split where one of the split characters stands, together with the white space
// around it: what a pattern of the form `\s*[<characters>]\s*` does. The characters are read
// as a regular expression's bracket expression would read them where that reading is plain:
// the escapes \t, \r, \n, \f and \v stand for those control characters (the default set
// reaches line breaks this way), a backslash before a backslash or a punctuation character
// stands for that character, and every other character for itself. `problemWith` refuses the
// texts a bracket expression would read otherwise (other escapes, a range, a leading "^", a
// "]"), so the settings never store a text that silently means something else; a text stored
// before that still splits, each of its other characters standing for itself, and never makes
// an invalid pattern.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace sorvella {

class TagSplitter {
 public:
  // No splitting when `splitCharacters` is empty or blank.
  explicit TagSplitter(const QString& splitCharacters = {});

  // Why `splitCharacters` is no valid set of characters, in the user's words; nothing when it
  // is one (blank texts are: they turn splitting off).
  static std::optional<QString> problemWith(const QString& splitCharacters);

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
