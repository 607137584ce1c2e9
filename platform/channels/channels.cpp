/*
 * Keeps one process-wide list of registered channel names, in order and without duplicates, and
 * throws when a required name is absent.
 */
#include "platform/channels/channels.h"

namespace sorvella::platform {

ChannelRegistry& ChannelRegistry::instance() {
  static ChannelRegistry registry;
  return registry;
}

void ChannelRegistry::add(const QString& name) {
  if (!names_.contains(name)) names_.append(name);
}

void ChannelRegistry::require(const QString& name) const {
  if (!names_.contains(name)) throw MissingChannelError(name);
}

}  // namespace sorvella::platform
