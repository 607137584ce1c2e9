// The one process-wide logger, with a debug and an error level.
//
// Error lines are written in every build, to standard error, so a start-up that fails in a
// release build does not fail silently; debug lines only in debug builds.
#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "platform/core/describe_error.h"

namespace sorvella {

enum class LogLevel { Debug, Error };

class Logger {
 public:
  void d(const QString& message);
  void e(const QString& message);
  void e(const QString& message, std::exception_ptr error);
  void e(const QString& message, const std::exception& error);

  // Replaces the output (tests capture lines); an empty function restores standard error.
  using Sink = std::function<void(LogLevel, const QString&)>;
  void setSink(Sink sink);
  // Whether debug lines are written; on by default in debug builds only.
  void setDebugEnabled(bool enabled) { debugEnabled_ = enabled; }

 private:
  void write(LogLevel level, const QString& line);
  Sink sink_;
#ifdef NDEBUG
  bool debugEnabled_ = false;
#else
  bool debugEnabled_ = true;
#endif
};

Logger& logger();

using platform::describeError;

}  // namespace sorvella
