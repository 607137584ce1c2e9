// The baseline the tag-reading benchmarks compare with: what libquillon reads of one file (its
// status, its tag items and its audio properties), with TagLib alone.
#pragma once

#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <string>

#include <benchmark/benchmark.h>

namespace sorvella::bench {

// True when the file was read and has a title.
inline bool bareRead(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  TagLib::FileRef file(path.c_str());
  if (file.isNull() || !file.audioProperties()) return false;
  const TagLib::PropertyMap items = file.file()->properties();
  benchmark::DoNotOptimize(items.size());
  benchmark::DoNotOptimize(file.audioProperties()->lengthInMilliseconds());
  return items.contains("TITLE");
}

}  // namespace sorvella::bench
