/*
 * Turns a playlist into M3U text and saves it, with copies of the audio files on request.
 * writePlaylist runs write on a worker thread and carries a failure back to the awaiting caller.
 * write settles the path lines first, either export names or the tracks' own paths, then has
 * playlistText build the text and saves it. Copying comes before saving, so a failed copy stops
 * the export with the playlist file untouched, though copies already made stay in the folder.
 */
#include "features/playlists/playlist_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

#include <qcoro/qcorofuture.h>

#include "core/paths.h"

namespace sorvella::playlist_export {

namespace {

QString sourceOf(const Track& t) {
  return Paths::resolvedPath(t.location, t.path);
}

// Drops trailing slashes, then takes what follows the last slash left. For "/a/b.mp3/" end goes
// from 9 to 8, start becomes 3 and the result is "b.mp3". Without a slash lastIndexOf gives -1, so
// start is 0 and the whole text is returned.
QString lastComponent(const QString& path) {
  qsizetype end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  const qsizetype start = path.lastIndexOf('/', end - 1) + 1;
  return path.mid(start, end - start);
}

// Whether two files hold the same bytes.
bool sameContent(const QString& a, const QString& b) {
  QFile fa(a);
  QFile fb(b);
  // Different sizes settle the question without reading either file.
  if (fa.size() != fb.size()) return false;
  if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
  constexpr qint64 kChunk = 1 << 20;
  while (!fa.atEnd()) {
    if (fa.read(kChunk) != fb.read(kChunk)) return false;
  }
  return true;
}

// Copies `source` to `target` unless the target already is that file or a copy of it.
void copyInto(const QString& source, const QString& target) {
  const QFileInfo from(source);
  if (!from.isFile())
    throw PlaylistExportError(("Cannot copy " + source + ": no such file").toStdString());
  const QFileInfo to(target);
  if (to.exists()) {
    // Equal canonical paths mean the target is the source itself, perhaps through a symbolic link.
    // This is tested first because it spares reading both files.
    if (from.canonicalFilePath() == to.canonicalFilePath() || sameContent(source, target)) return;
    throw PlaylistExportError(
        (target + " already exists and is a different file; nothing was overwritten")
            .toStdString());
  }
  QFile file(source);
  // QFile::copy refuses to overwrite, so a file that appears after the check above makes the copy
  // fail and is not replaced.
  if (!file.copy(target)) {
    throw PlaylistExportError(
        ("Cannot copy " + source + " to " + target + ": " + file.errorString()).toStdString());
  }
}

void write(bool includeFiles, const QString& path, const PlaylistWithTracks& playlist) {
  QStringList lines;
  if (includeFiles) {
    lines = exportNames(playlist);
    const QDir folder = QFileInfo(path).absoluteDir();
    QSet<QString> copied;
    for (size_t i = 0; i < playlist.tracks.size(); ++i) {
      const QString& name = lines[qsizetype(i)];
      // exportNames repeats a name only for the same source file, so a repeated name is already in
      // the folder.
      if (copied.contains(name)) continue;
      copyInto(sourceOf(playlist.tracks[i]), folder.filePath(name));
      copied.insert(name);
    }
  } else {
    for (const Track& t : playlist.tracks) lines << t.path;
  }
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) {
    throw PlaylistExportError(("Cannot write " + path + ": " + out.errorString()).toStdString());
  }
  // The result needs no check here: QSaveFile remembers a write error and commit then fails.
  // Leaving without a commit discards the temporary file.
  out.write(playlistText(playlist, lines));
  if (!out.commit()) {
    throw PlaylistExportError(("Cannot write " + path + ": " + out.errorString()).toStdString());
  }
}

}  // namespace

QString proposedFileName(const QString& title) {
  QString name = title;
  name.replace('/', '_');
  return name + QStringLiteral(".m3u");
}

QByteArray playlistText(const PlaylistWithTracks& playlist, const QStringList& pathLines) {
  QString text = QStringLiteral("#EXTM3U\n");
  for (size_t i = 0; i < playlist.tracks.size(); ++i) {
    QString title = playlist.tracks[i].title;
    title.remove(',');
    // A line break would end the information line early and the rest would read as a path.
    title.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // The pair "\r\n" is replaced above first, so it leaves one blank instead of two.
    title.replace('\r', ' ').replace('\n', ' ');
    // value() gives an empty string past the end, so a short pathLines leaves an empty line rather
    // than reading out of range.
    QString line = pathLines.value(qsizetype(i));
    line.replace('\r', ' ').replace('\n', ' ');
    text += QStringLiteral("#EXTINF:-1,") + title + '\n' + line + '\n';
  }
  return text.toUtf8();
}

// Sources are told apart by their cleaned, resolved paths. The tracks /a/x.mp3, /b/x.mp3 and
// /a/x.mp3 give "x.mp3", "x (2).mp3" and "x.mp3". There is one name per track in the same order,
// which write needs to pair names with tracks.
QStringList exportNames(const PlaylistWithTracks& playlist) {
  QHash<QString, QString> nameOfSource;
  QSet<QString> taken;
  QStringList names;
  for (const Track& t : playlist.tracks) {
    const QString source = QDir::cleanPath(sourceOf(t));
    if (const auto it = nameOfSource.constFind(source); it != nameOfSource.cend()) {
      names << *it;
      continue;
    }
    const QString base = lastComponent(t.path);
    QString name = base;
    const qsizetype dot = base.lastIndexOf('.');
    // A dot in first place starts no extension, so a second ".flac" becomes ".flac (2)".
    const QString stem = dot > 0 ? base.left(dot) : base;
    const QString extension = dot > 0 ? base.mid(dot) : QString();
    for (int n = 2; taken.contains(name); ++n) {
      name = stem + QStringLiteral(" (%1)").arg(n) + extension;
    }
    taken.insert(name);
    nameOfSource.insert(source, name);
    names << name;
  }
  return names;
}

QCoro::Task<void> writePlaylist(bool includeFiles, QString path, PlaylistWithTracks playlist) {
  // The worker hands a failure back as text: QtConcurrent keeps only QException types.
  QFuture<QString> done = QtConcurrent::run([includeFiles, path, playlist]() -> QString {
    try {
      write(includeFiles, path, playlist);
      return {};
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
  });
  // An empty text means success. Any other is thrown again here, on the awaiting side, as a
  // PlaylistExportError.
  const QString failure = co_await done;
  if (!failure.isEmpty()) throw PlaylistExportError(failure.toStdString());
}

}  // namespace sorvella::playlist_export
