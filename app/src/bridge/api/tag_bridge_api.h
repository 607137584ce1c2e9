// One asynchronous operation per native function of libquillon. Each returns at once and
// completes on the UI thread when the library's reply arrives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "src/bridge/api/tagging_records.h"

namespace sorvella {

// What one read of many gave: the tag and properties (none when the library cannot read the
// file), or the failure of its call.
struct TagReadOutcome {
  std::optional<TagReadResponse> read;
  std::exception_ptr failure;
};

class TagBridgeApi {
 public:
  virtual ~TagBridgeApi() = default;

  virtual QCoro::Task<std::optional<QByteArray>> picturesGetPictureFromPath(QString path) = 0;  // 3
  virtual QCoro::Task<void> simpleInitApp() = 0;                                                // 5
  virtual QCoro::Task<std::optional<TagReadResponse>> taggingReadTag(QString path) = 0;         // 6
  virtual QCoro::Task<WriteOutcome> picturesRemovePictureAtPath(QString path) = 0;              // 7
  virtual QCoro::Task<WriteOutcome> picturesWritePictureToPath(QString path,
                                                               QByteArray bytes) = 0;      // 8
  virtual QCoro::Task<WriteOutcome> taggingWriteTags(QStringList paths, Field field) = 0;  // 9

  // taggingReadTag of every path at once, completing once all have answered, with their
  // outcomes in the order of `paths`; a failing call fails only its own outcome.
  virtual QCoro::Task<std::vector<TagReadOutcome>> taggingReadTags(QStringList paths);
};

}  // namespace sorvella
