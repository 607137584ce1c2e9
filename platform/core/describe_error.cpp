/*
 * Rethrowing the held exception lets ordinary catch clauses sort it by type.
 */
#include "platform/core/describe_error.h"

namespace sorvella::platform {

QString describeError(std::exception_ptr error) {
  // Rethrowing a null exception_ptr is undefined behaviour.
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace sorvella::platform
