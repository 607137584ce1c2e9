// Synthetic music libraries on disk for benchmarks: N audio files over FLAC, MP3 and M4A laid
// out as artist/year - album/disc-number title, carrying the realistic tags of syntheticTracks
// (bench/support/synthetic_tracks.h). Each file is an audio-only test fixture copied into place
// with its tags written by TagLib; one album in ten has a cover.jpg beside its files, one in
// five an embedded front cover in every file.
//
// The same count always gives the same files, pictures and modification times: every choice
// comes from the track's own index, never from the clock or the order the threads run in.
#pragma once

#include <QString>
#include <QStringList>

namespace sorvella::bench {

struct SyntheticLibrary {
  QStringList files;  // every audio file, in track order
  int albums = 0;
  int albumsWithCover = 0;
  int albumsWithPicture = 0;
  qint64 bytes = 0;
};

// Writes `count` files below `root` (made when missing). `threads` 0 takes one per core.
// Needs a QCoreApplication (the cover is encoded with Qt's JPEG writer).
SyntheticLibrary makeSyntheticLibrary(const QString& root, int count, int threads = 0);

}  // namespace sorvella::bench
