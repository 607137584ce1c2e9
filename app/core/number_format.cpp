#include "core/number_format.h"

namespace sorvella {

QString formatCount(qint64 count) {
  // The magnitude as unsigned, so that the smallest qint64 has one too.
  const bool negative = count < 0;
  const quint64 magnitude = negative ? quint64(0) - quint64(count) : quint64(count);
  const QString digits = QString::number(magnitude);
  QString out;
  out.reserve(digits.size() + digits.size() / 2 + 1);
  const qsizetype head = digits.size() - 3;  // digits before the last group of three
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A separator before the last three digits and before every pair ahead of them.
    if (i > 0 && i <= head && (head - i) % 2 == 0) out += u',';
    out += digits[i];
  }
  return negative ? u'-' + out : out;
}

}  // namespace sorvella
