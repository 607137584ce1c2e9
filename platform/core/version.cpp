/*
 * Returns a string literal, so callers must never free it.
 */
#include "platform/core/version.h"
namespace sorvella::platform {
const char* platformVersion() { return "1"; }
}
