// One audio file found on disk by the file listing.
#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include "state/located_media.h"

namespace sorvella {

struct ListedFile {
  QString file;        // the file at the media's path, unchanged (absolute for external media)
  LocatedMedia media;  // the location and the path as listed
  QDateTime modified;  // UTC, whole seconds; invalid when the file was gone
  qint64 size = 0;     // bytes

  // Reads the status of the media's path as it stands (not resolved against any folder). A
  // file that is gone still gives a ListedFile, with the status of a missing file.
  static QCoro::Task<ListedFile> fromMedia(LocatedMedia media);

  bool operator==(const ListedFile&) const = default;
  QString toString() const;
};

}  // namespace sorvella

// A scan's listing of many thousand files grows by moving the bytes, not by copying each file.
Q_DECLARE_TYPEINFO(sorvella::ListedFile, Q_RELOCATABLE_TYPE);
