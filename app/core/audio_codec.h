// The audio formats the library knows, and their file extensions.
#pragma once

#include <QString>
#include <optional>
#include <set>

namespace sorvella {

enum class AudioCodec { flac, m4a, mp3, ogg, opus };

QString nameOf(AudioCodec codec);       // "flac"
QString toString(AudioCodec codec);     // "AudioCodec.flac"
QString extensionOf(AudioCodec codec);  // ".flac"

namespace audio_codecs {

// A new set of the formats whose files the library listing picks up: flac, m4a and mp3.
std::set<AudioCodec> supportedFileTypes();
// Whether the path's extension is "." and the name of any of the five codecs, letter case
// counting (".opus" yes, ".MP3" no).
bool isSupportedFile(const QString& path);

}  // namespace audio_codecs
}  // namespace sorvella
