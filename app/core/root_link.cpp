#include "core/root_link.h"

#include <QDir>
#include <QFileInfo>

namespace sorvella {

std::optional<QString> refusedRootLink(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isSymLink()) return std::nullopt;
  const QString target = info.canonicalFilePath();
  if (target.isEmpty()) return std::nullopt;  // dangling: the folder is missing, said elsewhere
  if (target == QDir::rootPath())
    return QStringLiteral("The folder is a link to the file system's root %1; it is not followed")
        .arg(target);
  // Where the link itself lies, with the links above it resolved.
  const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
  const QString link = parent.isEmpty() ? info.absoluteFilePath() : parent + u'/' + info.fileName();
  if (link.startsWith(target + u'/'))
    return QStringLiteral(
               "The folder is a link to %1, which holds the link itself; it is not "
               "followed")
        .arg(target);
  return std::nullopt;
}

}  // namespace sorvella
