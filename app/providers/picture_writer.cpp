/*
 * Checks a picture by size and leading bytes, then writes it to, or removes it from, each track's
 * file in turn. Both public checks share the same two refusal helpers, so a file and its loaded
 * bytes are judged alike. Failures are gathered while the loop goes on; the files that succeeded
 * go to the scanner together.
 */
#include "providers/picture_writer.h"

#include <QFile>
#include <QFileInfo>

#include "core/paths.h"
#include "db/track_io.h"
#include "providers/scanning.h"
#include "providers/track_art.h"
#include "src/bridge/api/pictures.h"

namespace sorvella {
namespace {

bool isJpeg(const QByteArray& head) {
  return head.startsWith("\xFF\xD8\xFF");
}
// A head shorter than the signature does not match, so empty or cut-off input is refused.
bool isPng(const QByteArray& head) {
  return head.startsWith("\x89PNG\r\n\x1A\n");
}

QString sizeRefusal(qint64 size) {
  return QStringLiteral("The picture is %1 MB; pictures of at most 20 MB can be embedded.")
      .arg(double(size) / (1024.0 * 1024.0), 0, 'f', 1);
}

std::optional<QString> kindRefusal(const QByteArray& head) {
  if (isJpeg(head) || isPng(head)) return std::nullopt;
  return QStringLiteral("The file is not a JPEG or PNG image.");
}

}  // namespace

PictureWriterState PictureWriter::build(platform::Ref&) {
  return {};
}

std::optional<QString> PictureWriter::refusalOf(const QByteArray& bytes) {
  if (bytes.size() > kMaxPictureBytes) return sizeRefusal(bytes.size());
  // Eight bytes cover the longer of the two signatures, PNG's. The limit itself is allowed:
  // 20971520 bytes pass the size check, one more is refused.
  return kindRefusal(bytes.left(8));
}

std::optional<QString> PictureWriter::refusalOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return QStringLiteral("The picture cannot be read: %1").arg(file.errorString());
  }
  if (file.size() > kMaxPictureBytes) return sizeRefusal(file.size());
  return kindRefusal(file.read(8));
}

QCoro::Task<WriteOutcome> PictureWriter::setPicture(std::optional<QByteArray> bytes,
                                                    QList<Track> tracks) {
  // Bytes that are present but empty are refused here as no image; only an absent value means
  // removal.
  if (bytes) {
    if (const auto refusal = refusalOf(*bytes)) throw PictureRefusedError(refusal->toStdString());
  }
  platform::ProviderContainer& container = ref().container();
  WriteOutcome outcome;
  QList<LocatedMedia> written;
  written.reserve(tracks.size());
  for (const Track& track : tracks) {
    const LocatedMedia located = TrackIO::media(track);
    const QString path = Paths::resolvedPath(located);
    WriteOutcome one;
    if (bytes) {
      auto writing = writePictureToPath(path, *bytes);
      one = co_await std::move(writing);
    } else {
      auto removing = removePictureAtPath(path);
      one = co_await std::move(removing);
    }
    if (one) {
      written.append(located);
    } else {
      outcome.failures.insert(outcome.failures.end(), one.failures.begin(), one.failures.end());
    }
  }
  // Only the files that changed are read again: a file left as it was keeps its row.
  if (!written.isEmpty()) {
    auto rescanning = container.notifier(scanningProvider).scanMedia(written);
    co_await std::move(rescanning);
  }
  // Comes after the rescan, so that covers looked up anew find the updated rows; it runs even when
  // no file was written.
  container.invalidate(trackArtProvider);
  co_return outcome;
}

}  // namespace sorvella
