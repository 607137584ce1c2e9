#include "bench/support/synthetic_library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/support/synthetic_tracks.h"

namespace sorvella::bench {

namespace {

QByteArray readFixture(const QString& name) {
  const QString path =
      QStringLiteral(SORVELLA_AUDIO_FIXTURES) + name;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

QByteArray coverJpeg() {
  QImage image(300, 300, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 300, 300);
  gradient.setColorAt(0, QColor(0x21, 0x96, 0xf3));
  gradient.setColorAt(1, QColor(0xe9, 0x1e, 0x63));
  painter.fillRect(image.rect(), gradient);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPG", 80)) throw std::runtime_error("cannot encode the cover");
  return bytes;
}

TagLib::String text(const QString& s) {
  return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}

TagLib::PropertyMap propertiesOf(const Track& t) {
  TagLib::PropertyMap map;
  const auto put = [&](const char* key, const std::optional<QString>& value) {
    if (value && !value->isEmpty()) map.replace(key, TagLib::StringList(text(*value)));
  };
  put("TITLE", t.title);
  put("ARTIST", t.artist);
  put("ALBUM", t.album);
  put("ALBUMARTIST", t.albumArtist);
  put("GENRE", t.genre);
  put("COMPOSER", t.composer);
  put("LABEL", t.label);
  put("COMMENT", t.comment);
  put("LYRICS", t.lyrics);
  put("WORK", t.work);
  put("PERFORMER", t.performer);
  if (t.year) put("DATE", QString::number(*t.year));
  if (t.trackNumber) {
    put("TRACKNUMBER",
        QString::number(*t.trackNumber) +
            (t.trackNumberTotal ? '/' + QString::number(*t.trackNumberTotal) : QString()));
  }
  if (t.discNumber) {
    put("DISCNUMBER",
        QString::number(*t.discNumber) +
            (t.discNumberTotal ? '/' + QString::number(*t.discNumberTotal) : QString()));
  }
  if (t.flagCompilation) put("COMPILATION", QString::number(*t.flagCompilation));
  return map;
}

void writeTags(const QString& path, const QString& format, const Track& t,
               const QByteArray* picture) {
  const QByteArray local = QFile::encodeName(path);
  const TagLib::PropertyMap map = propertiesOf(t);
  const TagLib::ByteVector pictureBytes =
      picture ? TagLib::ByteVector(picture->constData(), unsigned(picture->size()))
              : TagLib::ByteVector();
  bool saved = false;
  if (format == u"flac") {
    TagLib::FLAC::File file(local.constData());
    file.setProperties(map);
    if (picture) {
      auto* p = new TagLib::FLAC::Picture;
      p->setType(TagLib::FLAC::Picture::FrontCover);
      p->setMimeType("image/jpeg");
      p->setData(pictureBytes);
      file.addPicture(p);
    }
    saved = file.save();
  } else if (format == u"mp3") {
    TagLib::MPEG::File file(local.constData());
    file.setProperties(map);
    if (picture) {
      auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
      frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
      frame->setMimeType("image/jpeg");
      frame->setPicture(pictureBytes);
      file.ID3v2Tag(true)->addFrame(frame);
    }
    saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
  } else {
    TagLib::MP4::File file(local.constData());
    file.setProperties(map);
    if (picture) {
      TagLib::MP4::CoverArtList covers;
      covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, pictureBytes));
      file.tag()->setItem("covr", TagLib::MP4::Item(covers));
    }
    saved = file.save();
  }
  if (!saved) throw std::runtime_error("cannot write the tags of " + path.toStdString());
}

void setModified(const QString& path, const QDateTime& time) {
  const timespec times[2] = {{time.toSecsSinceEpoch(), 0}, {time.toSecsSinceEpoch(), 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

}  // namespace

SyntheticLibrary makeSyntheticLibrary(const QString& root, int count, int threads) {
  const std::vector<Track> tracks = syntheticTracks(count);
  const QHash<QString, QByteArray> audio{{"flac", readFixture("bare.flac")},
                                         {"mp3", readFixture("bare.mp3")},
                                         {"m4a", readFixture("bare.m4a")}};
  const QByteArray cover = coverJpeg();
  const QString base = QStringLiteral("/home/listener/Music/");

  // Where each file goes and what its album gets, decided up front in track order.
  struct Plan {
    QString path;
    bool picture = false;
  };
  std::vector<Plan> plans(tracks.size());
  QHash<QString, int> albumOf;  // folder -> album number in order of first appearance
  QSet<QString> taken;
  SyntheticLibrary library;
  QStringList coverFolders;
  for (size_t i = 0; i < tracks.size(); ++i) {
    QString path = QDir(root).filePath(tracks[i].path.mid(base.size()));
    // Two albums may share artist, year and title: the later file gets its index.
    if (taken.contains(path)) path.insert(path.lastIndexOf(u'.'), QStringLiteral(" (%1)").arg(i));
    taken.insert(path);
    const QString folder = QFileInfo(path).absolutePath();
    auto it = albumOf.find(folder);
    if (it == albumOf.end()) {
      it = albumOf.insert(folder, library.albums++);
      if (*it % 10 == 0) {
        coverFolders << folder;
        ++library.albumsWithCover;
      }
      if (*it % 5 == 1) ++library.albumsWithPicture;
    }
    plans[i] = {path, *it % 5 == 1};
    library.files << path;
  }
  for (const QString& folder : albumOf.keys()) QDir().mkpath(folder);
  for (const QString& folder : coverFolders) {
    QFile file(folder + "/cover.jpg");
    if (!file.open(QIODevice::WriteOnly) || file.write(cover) != cover.size())
      throw std::runtime_error("cannot write " + folder.toStdString() + "/cover.jpg");
    file.close();
    setModified(folder + "/cover.jpg", QDateTime::fromSecsSinceEpoch(1'600'000'000));
  }

  std::atomic<qint64> bytes{0};
  const auto writeOne = [&](size_t i) {
    const Track& t = tracks[i];
    const Plan& plan = plans[i];
    {
      QFile file(plan.path);
      const QByteArray& content = audio[t.format];
      if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + plan.path.toStdString());
    }
    writeTags(plan.path, t.format, t, plan.picture ? &cover : nullptr);
    setModified(plan.path, t.lastModified);
    bytes += QFileInfo(plan.path).size();
  };
  // TagLib fills some tables of its own at first use, unguarded: the first file of each
  // format is written here, before the threads start.
  std::vector<bool> done(tracks.size(), false);
  QSet<QString> formatsSeen;
  for (size_t i = 0; i < tracks.size() && formatsSeen.size() < 3; ++i) {
    if (formatsSeen.contains(tracks[i].format)) continue;
    formatsSeen.insert(tracks[i].format);
    writeOne(i);
    done[i] = true;
  }

  const int workers =
      threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> failures(static_cast<size_t>(workers));
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) {
    pool.emplace_back([&, w] {
      try {
        for (size_t i = next++; i < tracks.size(); i = next++) {
          if (!done[i]) writeOne(i);
        }
      } catch (...) {
        failures[size_t(w)] = std::current_exception();
      }
    });
  }
  for (auto& thread : pool) thread.join();
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
  library.bytes = bytes;
  return library;
}

}  // namespace sorvella::bench
