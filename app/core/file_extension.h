// File-name extensions, and picture files by their extension.
#pragma once

#include <QFileInfo>
#include <QString>

namespace sorvella {

// The extension of the last component of `path`, with its dot, letter case as written: the
// text from the component's last dot on; empty when the component has no dot or its only dot
// is its first character ("a/b.tar.gz" gives ".gz", ".hidden" gives "").
QString pathExtension(const QString& path);

// False for a directory; otherwise whether the lower-cased extension of the path is ".jpeg",
// ".jpg" or ".png".
bool isImage(const QFileInfo& entry);

}  // namespace sorvella
