// make_library: writes a synthetic music library for benchmarks and trying the program out.
//
//   make_library <folder> [files]     (files: 10000 when not given)
//
// The same number of files always gives the same library (bench/support/synthetic_library.h).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "bench/support/synthetic_library.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  bool ok = true;
  const int files = args.size() > 2 ? args[2].toInt(&ok) : 10000;
  if (args.size() < 2 || !ok || files <= 0) {
    std::fprintf(stderr, "usage: make_library <folder> [files]\n");
    return 2;
  }
  QElapsedTimer timer;
  timer.start();
  try {
    const auto library = sorvella::bench::makeSyntheticLibrary(args[1], files);
    std::printf(
        "%lld files (%lld bytes) in %d albums, %d with a cover beside, %d with embedded pictures, "
        "in %.1f s\n",
        static_cast<long long>(library.files.size()), static_cast<long long>(library.bytes),
        library.albums, library.albumsWithCover, library.albumsWithPicture,
        double(timer.elapsed()) / 1000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_library: %s\n", e.what());
    return 1;
  }
  return 0;
}
