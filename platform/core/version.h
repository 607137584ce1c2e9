/*
 * Declares the platform's version query, answered as a plain C string.
 */
#pragma once
namespace sorvella::platform {
const char* platformVersion();
}
