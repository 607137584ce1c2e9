// The small native services: package information, links, the clipboard, the media session,
// the audio session and the cover cache's index database. Each is a set of functions that the
// runner installs on its channel (tests install their own); reaching one whose channel is not
// registered throws MissingChannelError.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace sorvella::platform {

class Database;

struct PackageInfo {
  QString appName;
  QString packageName;
  QString version;
  QString buildNumber;
  bool operator==(const PackageInfo&) const = default;
};

struct PackageInfoService {
  std::function<QCoro::Task<PackageInfo>()> packageInfo;
};

struct LinksService {
  // Opens the address with the desktop's handler (browser, mail program); false when none took it.
  std::function<QCoro::Task<bool>(QUrl)> openUrl;
};

struct ClipboardService {
  std::function<void(QString)> setText;
  std::function<QString()> text;
};

struct MediaSessionOptions {
  QString notificationChannelName;
  QString notificationChannelId;
  bool ongoingNotification = false;
};

// The desktop's media controls (MPRIS on Linux); the playback side installs what `start` does.
struct MediaSessionService {
  std::function<QCoro::Task<void>(MediaSessionOptions)> start;
};

// Linux has no audio session to configure: the call exists and succeeds.
struct AudioSessionService {
  std::function<QCoro::Task<void>()> configureForMusic;
};

// The cover cache keeps its own index database, named after its store key, in the support
// directory.
struct CoverCacheIndexService {
  std::function<std::shared_ptr<Database>(QString storeKey)> open;
};

const PackageInfoService& packageInfoService();
void registerPackageInfoService(PackageInfoService service);
const LinksService& linksService();
void registerLinksService(LinksService service);
const ClipboardService& clipboardService();
void registerClipboardService(ClipboardService service);
const MediaSessionService& mediaSessionService();
void registerMediaSessionService(MediaSessionService service);
const AudioSessionService& audioSessionService();
void registerAudioSessionService(AudioSessionService service);
const CoverCacheIndexService& coverCacheIndexService();
void registerCoverCacheIndexService(CoverCacheIndexService service);

// The real services of this desktop (Qt underneath).
PackageInfoService desktopPackageInfoService(PackageInfo info);
LinksService desktopLinksService();
ClipboardService desktopClipboardService();
AudioSessionService desktopAudioSessionService();
CoverCacheIndexService desktopCoverCacheIndexService(std::function<QString()> supportDirectory);

}  // namespace sorvella::platform
