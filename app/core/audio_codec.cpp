/*
 * Gives each codec a bare name and builds both the printed form and the file extension from it, so
 * the path check compares against the same spelling.
 */
#include "core/audio_codec.h"

#include <array>

#include "core/file_extension.h"

namespace sorvella {

namespace {
// Listed by hand: a codec left out here would never match in isSupportedFile, even with a name in
// nameOf.
constexpr std::array<AudioCodec, 5> kAll{AudioCodec::flac, AudioCodec::m4a, AudioCodec::mp3,
                                         AudioCodec::ogg, AudioCodec::opus};
}

QString nameOf(AudioCodec codec) {
  switch (codec) {
    case AudioCodec::flac:
      return QStringLiteral("flac");
    case AudioCodec::m4a:
      return QStringLiteral("m4a");
    case AudioCodec::mp3:
      return QStringLiteral("mp3");
    case AudioCodec::ogg:
      return QStringLiteral("ogg");
    case AudioCodec::opus:
      return QStringLiteral("opus");
  }
  // Reached only by a value outside the enumerators, whose extension would then be a lone dot.
  return {};
}

QString toString(AudioCodec codec) {
  return QStringLiteral("AudioCodec.") + nameOf(codec);
}

QString extensionOf(AudioCodec codec) {
  return u'.' + nameOf(codec);
}

namespace audio_codecs {

std::set<AudioCodec> supportedFileTypes() {
  return {AudioCodec::flac, AudioCodec::m4a, AudioCodec::mp3};
}

bool isSupportedFile(const QString& path) {
  const QString ext = pathExtension(path);
  if (ext.isEmpty()) return false;
  for (AudioCodec c : kAll) {
    if (ext == extensionOf(c)) return true;
  }
  return false;
}

}  // namespace audio_codecs
}  // namespace sorvella
