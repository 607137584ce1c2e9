/*
 * Cuts the extension out of a path's text, and tells pictures by it once directories are ruled
 * out.
 */
#include "core/file_extension.h"

namespace sorvella {

QString pathExtension(const QString& path) {
  QStringView p(path);
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  const QStringView name = p.sliced(p.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0) return {};
  return name.sliced(dot).toString();
}

bool isImage(const QFileInfo& entry) {
  if (entry.isDir()) return false;
  const QString ext = pathExtension(entry.filePath()).toLower();
  return ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpg") ||
         ext == QLatin1String(".png");
}

}  // namespace sorvella
