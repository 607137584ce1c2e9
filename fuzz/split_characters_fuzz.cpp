// The split characters of the settings, and a tag value split at them: the input is the
// characters, a NUL, then the value.
#include "core/tag_splitter.h"
#include "fuzz/fuzz_target.h"

SORVELLA_FUZZ_TARGET(sorvella::fuzz::refusalsAllowed([&] {
  const QByteArray input = sorvella::fuzz::bytesOf(data, size);
  const qsizetype nul = input.indexOf('\0');
  const QString characters = QString::fromUtf8(nul < 0 ? input : input.left(nul));
  const QString value = nul < 0 ? QString() : QString::fromUtf8(input.mid(nul + 1));
  sorvella::TagSplitter::problemWith(characters);
  sorvella::TagSplitter(characters).parts(value);
}))
