/*
 * Cuts trim spaces from both ends of a view without copying; a text is blank when nothing remains.
 */
#include "core/text_space.h"

namespace sorvella::text {

QStringView trimmed(QStringView s) {
  qsizetype begin = 0;
  qsizetype end = s.size();
  while (begin < end && isTrimSpace(s[begin].unicode())) ++begin;
  while (end > begin && isTrimSpace(s[end - 1].unicode())) --end;
  return s.sliced(begin, end - begin);
}

bool isBlank(QStringView s) {
  return trimmed(s).isEmpty();
}

}  // namespace sorvella::text
