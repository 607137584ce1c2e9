// `PictureWriter`, the notifier of `pictureWriterProvider`: embeds a new cover picture into the
// audio files of some tracks, or removes their embedded picture, then rescans those files and
// makes every shown cover look itself up again.
//
// Only JPEG and PNG images of at most 20 MB are embedded; anything else is refused with
// PictureRefusedError before a single file is touched.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "db/tables/tracks_table.h"
#include "platform/reactive/reactive.h"
#include "src/bridge/api/tagging_records.h"

namespace sorvella {

class PictureRefusedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PictureWriterState {
  bool operator==(const PictureWriterState&) const = default;
};

class PictureWriter : public platform::Notifier<PictureWriterState> {
 public:
  static constexpr qint64 kMaxPictureBytes = 20 * 1024 * 1024;

  PictureWriterState build(platform::Ref& ref) override;

  // With bytes, makes them the picture of every given track's file; without, removes the
  // files' pictures. One file after the other in the given order, each whole or not at all,
  // then one rescan of the files that were written, then the whole track-art family is
  // invalidated. A file left as it was is passed over and named in the outcome with its
  // reason; a native call that throws ends the call there.
  QCoro::Task<WriteOutcome> setPicture(std::optional<QByteArray> bytes, QList<Track> tracks);

  // Why these bytes cannot be a cover picture, or nothing when they can.
  static std::optional<QString> refusalOf(const QByteArray& bytes);
  // The same check for a picture file, from its size and first bytes only (before reading a
  // file that may be huge); an unreadable file is refused too.
  static std::optional<QString> refusalOfFile(const QString& path);
};

inline const auto pictureWriterProvider =
    platform::NotifierProvider<PictureWriter>::keepAlive("pictureWriterProvider");

}  // namespace sorvella
