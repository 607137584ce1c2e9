// What every fuzz target shares: its entry point takes one input, which each target reads the
// way the program reads that kind of outside input. A parser's refusal (an exception) is an
// answer, not a finding; a crash, a hang or a sanitizer report is.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace sorvella::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString textOf(const uint8_t* data, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs `read`, taking the refusals of malformed input.
template <typename Read>
void refusalsAllowed(Read&& read) {
  try {
    read();
  } catch (const std::exception&) {
  }
}

}  // namespace sorvella::fuzz

#define SORVELLA_FUZZ_TARGET(body)                                          \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    body;                                                                   \
    return 0;                                                               \
  }
