// A library folder may itself be a symbolic link (a music folder moved to another disk, a link
// left in its place). Its own link is followed, but only to a folder that neither is the
// file-system root nor holds the link: walking such a target would walk the whole machine, or
// the library's own surroundings, and take other people's files in.
#pragma once

#include <QString>
#include <optional>

namespace sorvella {

// Why `folder`'s own link is not followed; none when it may be (no link, or a link elsewhere).
std::optional<QString> refusedRootLink(const QString& folder);

}  // namespace sorvella
