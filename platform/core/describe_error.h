// The text of an exception, for messages and error states.
#pragma once

#include <QString>
#include <exception>

namespace sorvella::platform {

// The exception's own message; "unknown error" for one that is not a std::exception, and
// empty for none.
QString describeError(std::exception_ptr error);

}  // namespace sorvella::platform
