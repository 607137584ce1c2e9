// A fuzz target built without the fuzzing engine: runs its entry point once on every file of
// the folders (or the files) named on its command line, in name order, so the seed corpus and
// every input a fuzzing run kept are replayed in the normal build and test run.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  QStringList files;
  for (int i = 1; i < argc; ++i) {
    const QString path = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(path).isDir()) {
      const QDir dir(path);
      for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files << dir.filePath(name);
    } else {
      files << path;
    }
  }
  if (files.isEmpty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
      return 1;
    }
    const QByteArray input = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                           size_t(input.size()));
  }
  std::printf("replayed %lld inputs\n", static_cast<long long>(files.size()));
  return 0;
}
