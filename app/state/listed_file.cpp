#include "state/listed_file.h"

#include <QFileInfo>

namespace sorvella {

QCoro::Task<ListedFile> ListedFile::fromMedia(LocatedMedia media) {
  const QFileInfo status(media.path);
  ListedFile listed;
  listed.file = media.path;
  if (status.exists()) {
    // Whole seconds, as the catalogue stores them and the tag reader reports them; in UTC,
    // which spares a time-zone lookup (only the instant is compared).
    listed.modified =
        QDateTime::fromSecsSinceEpoch(status.lastModified().toSecsSinceEpoch(), Qt::UTC);
    listed.size = status.size();
  }
  listed.media = std::move(media);
  co_return listed;
}

QString ListedFile::toString() const {
  return "ListedFile(file: " + file + ", media: " + media.toString() +
         ", modified: " + modified.toString(Qt::ISODate) + ", size: " + QString::number(size) + ")";
}

}  // namespace sorvella
