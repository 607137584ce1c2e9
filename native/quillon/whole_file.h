// Writing into an audio file so that it is, whatever happens (a kill, a power loss, a full
// disk, an I/O error), either byte for byte as it was or completely rewritten: TagLib saves
// into a hidden copy beside the file, the copy is flushed to disk with the file's mode and
// owner and then renamed over it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "native/quillon/audio_file.h"

namespace sorvella::quillon {

// Changes the file's tag in memory; gives why the change cannot be made to this file, or
// nothing when it was made.
using FileEdit = std::function<std::optional<std::string>(AudioFile&)>;

// Runs `edit` on a copy of the file at `path` and puts the saved copy in its place. Gives
// nothing when the file now holds the edit, or why it was left as it was. The caller holds
// the file's write lock.
std::optional<std::string> rewriteWhole(const std::string& path, const FileEdit& edit);

}  // namespace sorvella::quillon
