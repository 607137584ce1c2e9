// Writing a collection as an extended M3U file, optionally with its audio files beside it.
#pragma once

#include <QString>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "state/playlist_with_tracks.h"

namespace sorvella {

// An export that stopped: the output file is left as it was before.
class PlaylistExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace playlist_export {

// The file name the save chooser proposes: the title and ".m3u", a "/" (which no file name can
// hold) written as "_".
QString proposedFileName(const QString& title);

// The M3U text: "#EXTM3U", then per entry "#EXTINF:-1," with the title (commas removed, line
// breaks written as blanks) and the path line, each line ending in a single line feed.
// `pathLines` holds one path line per entry.
QByteArray playlistText(const PlaylistWithTracks& playlist, const QStringList& pathLines);

// The name each entry's file gets in the export folder: its base name, unless another source
// file already took that name, in which case " (2)", " (3)" … goes before the extension. An
// entry standing twice keeps one name.
QStringList exportNames(const PlaylistWithTracks& playlist);

// Writes the playlist to `path` through a temporary file beside it that replaces the target
// only when everything succeeded. With `includeFiles`, the entries are listed by their export
// names and copied into the output's folder first: a file already there (the export folder
// holds the music itself, or an earlier copy) is left alone; a different file of that name
// stops the export. Runs on a worker; fails with PlaylistExportError.
QCoro::Task<void> writePlaylist(bool includeFiles, QString path, PlaylistWithTracks playlist);

}  // namespace playlist_export
}  // namespace sorvella
