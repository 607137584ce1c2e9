#include "core/tag_splitter.h"

#include <algorithm>
#include <cctype>

#include "core/text_space.h"

namespace sorvella {

namespace {

// The code point at `i` and its length in code units (a lone surrogate stands for itself).
char32_t codePointAt(QStringView v, qsizetype i, qsizetype& length) {
  const char16_t c = v[i].unicode();
  if (QChar::isHighSurrogate(c) && i + 1 < v.size() && QChar::isLowSurrogate(v[i + 1].unicode())) {
    length = 2;
    return QChar::surrogateToUcs4(c, v[i + 1].unicode());
  }
  length = 1;
  return c;
}

// What a backslash before `c` stands for, when it is an escape the split characters read.
std::optional<char32_t> escapedCharacter(QChar c) {
  switch (c.unicode()) {
    case u't':
      return U'\t';
    case u'r':
      return U'\r';
    case u'n':
      return U'\n';
    case u'f':
      return U'\f';
    case u'v':
      return U'\v';
    default:
      break;
  }
  const char16_t u = c.unicode();
  if (u < 128 && std::ispunct(static_cast<unsigned char>(u))) return char32_t(u);
  return std::nullopt;
}

}  // namespace

TagSplitter::TagSplitter(const QString& splitCharacters) {
  if (text::isBlank(splitCharacters)) return;
  const QStringView v(splitCharacters);
  auto add = [this](char32_t c) {
    if (contains(c)) return;
    set_.push_back(c);
    if (c < 128) ascii_[c >> 6] |= quint64(1) << (c & 63);
  };
  for (qsizetype i = 0; i < v.size();) {
    if (v[i] == u'\\' && i + 1 < v.size()) {
      if (const std::optional<char32_t> escaped = escapedCharacter(v[i + 1])) {
        add(*escaped);
        i += 2;
        continue;
      }
    }
    qsizetype length = 1;
    add(codePointAt(v, i, length));
    i += length;
  }
}

std::optional<QString> TagSplitter::problemWith(const QString& splitCharacters) {
  if (text::isBlank(splitCharacters)) return std::nullopt;
  const QStringView v(splitCharacters);
  const qsizetype n = v.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = v[i];
    if (c == u'\\') {
      if (i + 1 == n)
        return QStringLiteral(
            "A backslash at the end stands for nothing: write \\\\ for a "
            "backslash.");
      if (!escapedCharacter(v[i + 1])) {
        qsizetype length = 1;
        const char32_t next = codePointAt(v, i + 1, length);
        return QStringLiteral(
                   "\u201c\\%1\u201d is not a character Sorvella can split at. Use "
                   "\\t, \\r, \\n, \\\\ or a backslash before a punctuation "
                   "character.")
            .arg(QString::fromUcs4(&next, 1));
      }
      ++i;
      continue;
    }
    if (c == u']') return QStringLiteral("Write \u201c]\u201d as \u201c\\]\u201d.");
    if (c == u'^' && i == 0)
      return QStringLiteral("Write \u201c^\u201d at the start as \u201c\\^\u201d.");
    // A "-" between two characters makes a range.
    if (c == u'-' && i > 0 && i + 1 < n)
      return QStringLiteral(
          "Write \u201c-\u201d between two characters as \u201c\\-\u201d: "
          "ranges of characters are not supported.");
  }
  return std::nullopt;
}

bool TagSplitter::contains(char32_t c) const {
  if (c < 128) return (ascii_[c >> 6] >> (c & 63)) & 1;
  return std::find(set_.begin(), set_.end(), c) != set_.end();
}

void TagSplitter::split(QStringView value, std::vector<QStringView>& out) const {
  const QStringView v = text::trimmed(value);
  if (v.isEmpty()) return;
  if (!splits()) {
    out.push_back(v);
    return;
  }
  const qsizetype n = v.size();
  qsizetype pieceStart = 0;
  qsizetype i = 0;
  while (i < n) {
    // A separator starting at i: white space up to some class character, then white space.
    // The leading white space is taken greedily, so the last class character within the run
    // of white space from i (or the character right after that run) is the one matched.
    qsizetype runEnd = i;
    while (runEnd < n && text::isPatternSpace(v[runEnd].unicode())) ++runEnd;
    qsizetype hit = -1;
    qsizetype hitLength = 1;
    qsizetype afterRunLength = 1;
    if (runEnd < n && contains(codePointAt(v, runEnd, afterRunLength))) {
      hit = runEnd;
      hitLength = afterRunLength;
    } else {
      for (qsizetype k = runEnd - 1; k >= i; --k) {
        if (contains(v[k].unicode())) {
          hit = k;
          break;
        }
      }
    }
    if (hit < 0) {
      // No separator starts anywhere in the run, nor at the character after it.
      i = runEnd < n ? runEnd + afterRunLength : n;
      continue;
    }
    qsizetype end = hit + hitLength;
    while (end < n && text::isPatternSpace(v[end].unicode())) ++end;
    if (i > pieceStart) out.push_back(v.sliced(pieceStart, i - pieceStart));
    pieceStart = end;
    i = end;
  }
  if (n > pieceStart) out.push_back(v.sliced(pieceStart, n - pieceStart));
}

QStringList TagSplitter::parts(QStringView value) const {
  std::vector<QStringView> views;
  split(value, views);
  QStringList out;
  out.reserve(qsizetype(views.size()));
  for (QStringView p : views) out << p.toString();
  return out;
}

}  // namespace sorvella
