/*
 * Turns a text into a key that sorts without regard to case, accents or a leading "the".
 * accentInsensitiveSortValue lowers the text, cuts the article and passes the rest to
 * removeDiacritics. That one goes through the code points: combining marks are dropped, then a
 * fixed table is asked, then Unicode decomposition, and a character neither can turn into ASCII
 * letters stays as it is. Other scripts thus keep their letters.
 */
#include "core/sort_key.h"

#include <QChar>
#include <QList>

#include "core/text_space.h"

namespace sorvella {

namespace {

// Covers this one block; marks elsewhere, such as Devanagari vowel signs, are kept.
bool isCombiningMark(char32_t c) {
  return c >= 0x0300 && c <= 0x036F;
}

bool isAsciiLetter(char32_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Latin letters with a stroke, hook, bar or other mark that Unicode does not decompose, and
// the ligatures written as one letter.
const char* undecomposedLatin(char32_t c) {
  // Both cases are listed because removeDiacritics also takes text that has not been lowered. Null
  // means the character is not in the table.
  switch (c) {
    case 0x00C6:
      return "AE";  // Æ
    case 0x00E6:
      return "ae";  // æ
    // Ǣ and Ǽ do decompose, but to Æ and a mark; Æ is no ASCII letter, so decomposedLatin would
    // give nothing for them.
    case 0x01E2:
    case 0x01FC:
      return "AE";
    case 0x01E3:
    case 0x01FD:
      return "ae";
    case 0x0152:
      return "OE";  // Œ
    case 0x0153:
      return "oe";  // œ
    case 0x00D8:
    // Ǿ is listed for the same reason: it decomposes to Ø and an acute.
    case 0x01FE:
      return "O";  // Ø
    case 0x00F8:
    case 0x01FF:
      return "o";  // ø
    case 0x00DF:
    case 0x1E9E:
      return "ss";  // ß ẞ
    case 0x0110:
    case 0x018A:
    case 0x018B:
      return "D";
    case 0x0111:
    case 0x0256:
    case 0x0257:
    case 0x018C:
    case 0x0221:
      return "d";
    case 0x0126:
      return "H";
    case 0x0127:
    case 0x0266:
      return "h";
    case 0x0131:
    case 0x0268:
      return "i";  // dotless i, i with stroke
    case 0x0197:
      return "I";
    case 0x0141:
    case 0x023D:
    // Ŀ decomposes to L and a middle dot, which decomposedLatin refuses.
    case 0x013F:
      return "L";
    case 0x0142:
    case 0x019A:
    case 0x026B:
    case 0x026C:
    case 0x026D:
    case 0x0140:
      return "l";
    case 0x0166:
    case 0x01AC:
    case 0x01AE:
    case 0x023E:
      return "T";
    case 0x0167:
    case 0x01AB:
    case 0x01AD:
    case 0x0288:
      return "t";
    case 0x0180:
    case 0x0253:
      return "b";
    case 0x0243:
    case 0x0181:
    case 0x0182:
      return "B";
    case 0x0183:
      return "b";
    case 0x0187:
    case 0x023B:
      return "C";
    case 0x0188:
    case 0x023C:
      return "c";
    case 0x0191:
      return "F";
    case 0x0192:
      return "f";
    case 0x0193:
    case 0x01E4:
      return "G";
    case 0x0260:
    case 0x01E5:
      return "g";
    case 0x0198:
      return "K";
    case 0x0199:
      return "k";
    case 0x019D:
      return "N";
    case 0x0272:
    case 0x019E:
      return "n";
    case 0x019F:
      return "O";
    case 0x0275:
      return "o";
    case 0x01A4:
      return "P";
    case 0x01A5:
      return "p";
    case 0x024A:
      return "Q";
    case 0x024B:
      return "q";
    case 0x024C:
      return "R";
    case 0x024D:
    case 0x027D:
      return "r";
    case 0x01B2:
      return "V";
    case 0x028B:
      return "v";
    case 0x01B3:
    case 0x024E:
      return "Y";
    case 0x01B4:
    case 0x024F:
      return "y";
    case 0x01B5:
    case 0x0224:
      return "Z";
    case 0x01B6:
    case 0x0225:
    case 0x0290:
    case 0x0291:
      return "z";
    case 0x0246:
      return "E";
    case 0x0247:
      return "e";
    case 0x0248:
      return "J";
    case 0x0249:
    case 0x0237:
      return "j";
    case 0x023A:
      return "A";
    case 0x2C65:
      return "a";
    case 0x01F6:
      return "HV";
    case 0x0195:
      return "hv";
    case 0x0222:
      return "OU";
    case 0x0223:
      return "ou";
    case 0xA732:
      return "AA";
    case 0xA733:
      return "aa";
    case 0xA734:
      return "AO";
    case 0xA735:
      return "ao";
    case 0xA736:
      return "AU";
    case 0xA737:
      return "au";
    case 0xA738:
    case 0xA73A:
      return "AV";
    case 0xA739:
    case 0xA73B:
      return "av";
    case 0xA73C:
      return "AY";
    case 0xA73D:
      return "ay";
    case 0xA74E:
      return "OO";
    case 0xA74F:
      return "oo";
    default:
      return nullptr;
  }
}

// The plain letters of an accented (canonical decomposition), circled, full-width or ligature
// (compatibility decomposition of a letter) Latin letter; empty when `c` is none of these.
QString decomposedLatin(char32_t c) {
  const QChar::Decomposition tag = QChar::decompositionTag(c);
  const bool letter = QChar::isLetter(c);
  // Circled letters such as Ⓐ are symbols to Unicode, so they are taken without the letter test.
  // That test keeps out compatibility forms such as the Roman numeral Ⅷ, which would otherwise
  // become "VIII".
  const bool wanted = (tag == QChar::Canonical && letter) || tag == QChar::Circle ||
                      tag == QChar::Wide || (tag == QChar::Compat && letter);
  if (!wanted) return {};
  // Form KD splits fully: é gives e and an acute, ﬁ gives f and i.
  const QString full = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
  QString plain;
  for (char32_t d : full.toUcs4()) {
    if (isCombiningMark(d)) continue;
    // One other character refuses the whole result: й splits into и and a breve, and stays й; a
    // circled 1 stays too.
    if (!isAsciiLetter(d)) return {};
    plain += QChar(char16_t(d));
  }
  return plain;
}

}  // namespace

QString removeDiacritics(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].unicode() < 0x80) ++i;
  // Pure ASCII, and an empty text, comes back without a copy being built.
  if (i == text.size()) return text;
  QString out = text.left(i);
  // Working on code points keeps surrogate pairs together, so characters above U+FFFF come through
  // whole.
  const QList<uint> codePoints = QStringView(text).sliced(i).toUcs4();
  for (uint u : codePoints) {
    const char32_t c = u;
    if (c < 0x80) {
      out += QChar(char16_t(c));
      continue;
    }
    // This applies after any letter, so a Cyrillic и followed by a separate breve loses it, unlike
    // the single character й.
    if (isCombiningMark(c)) continue;
    if (const char* plain = undecomposedLatin(c)) {
      out += QLatin1String(plain);
      continue;
    }
    const QString plain = decomposedLatin(c);
    if (!plain.isEmpty()) {
      out += plain;
      continue;
    }
    out += QString::fromUcs4(&c, 1);
  }
  return out;
}

QString accentInsensitiveSortValue(const QString& text) {
  QString lowered = text.toLower();
  // Tested before accents go, so "Thé Noir" keeps its first word and gives "the noir".
  if (lowered.startsWith(QLatin1String("the"))) {
    qsizetype end = 3;
    while (end < lowered.size() && text::isPatternSpace(lowered[end].unicode())) ++end;
    // "The Wall" has end 4 and gives "wall". "Theatre" and a lone "The" have no space after the
    // three letters, so end stays 3 and nothing is cut.
    if (end > 3) lowered.remove(0, end);
  }
  return removeDiacritics(lowered);
}

}  // namespace sorvella
