/*
 * Keeps one instance of each service type and guards it with a named channel. A register function
 * stores the service and then announces its channel; the matching getter asks the registry first
 * and then returns the stored instance. The desktop factories only build services, so they have no
 * effect on the getters until their result is registered.
 */
#include "platform/channels/services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <stdexcept>

#include "platform/channels/channels.h"
#include "platform/persistence/database.h"

namespace sorvella::platform {

namespace {

// One static per type S, so two channels sharing a service type would overwrite each other. Until
// install() runs, the functions in it are empty, and calling an empty std::function throws.
template <typename S>
S& slot() {
  static S service;
  return service;
}

// The reference points at the slot itself, so a holder sees the new functions after a later
// install().
template <typename S>
const S& require(const char* channel) {
  ChannelRegistry::instance().require(QString::fromLatin1(channel));
  return slot<S>();
}

template <typename S>
void install(const char* channel, S service) {
  // Stored before the channel is added; the other order would let require() hand out an empty
  // service.
  slot<S>() = std::move(service);
  ChannelRegistry::instance().add(QString::fromLatin1(channel));
}

}  // namespace

const PackageInfoService& packageInfoService() { return require<PackageInfoService>(channel::packageInfo); }
void registerPackageInfoService(PackageInfoService s) { install(channel::packageInfo, std::move(s)); }
const LinksService& linksService() { return require<LinksService>(channel::links); }
void registerLinksService(LinksService s) { install(channel::links, std::move(s)); }
const ClipboardService& clipboardService() { return require<ClipboardService>(channel::clipboard); }
void registerClipboardService(ClipboardService s) { install(channel::clipboard, std::move(s)); }
const MediaSessionService& mediaSessionService() { return require<MediaSessionService>(channel::mediaSession); }
void registerMediaSessionService(MediaSessionService s) { install(channel::mediaSession, std::move(s)); }
const AudioSessionService& audioSessionService() { return require<AudioSessionService>(channel::audioSession); }
void registerAudioSessionService(AudioSessionService s) { install(channel::audioSession, std::move(s)); }
const CoverCacheIndexService& coverCacheIndexService() {
  return require<CoverCacheIndexService>(channel::coverCacheIndex);
}
void registerCoverCacheIndexService(CoverCacheIndexService s) { install(channel::coverCacheIndex, std::move(s)); }

PackageInfoService desktopPackageInfoService(PackageInfo info) {
  return {[info]() -> QCoro::Task<PackageInfo> { co_return info; }};
}

LinksService desktopLinksService() {
  return {[](QUrl url) -> QCoro::Task<bool> { co_return QDesktopServices::openUrl(url); }};
}

ClipboardService desktopClipboardService() {
  // The clipboard is looked up on each call, so the service can be built before the
  // QGuiApplication exists, but not used before it.
  return {[](QString text) { QGuiApplication::clipboard()->setText(text); },
          [] { return QGuiApplication::clipboard()->text(); }};
}

AudioSessionService desktopAudioSessionService() {
  return {[]() -> QCoro::Task<void> { co_return; }};
}

CoverCacheIndexService desktopCoverCacheIndexService(std::function<QString()> supportDirectory) {
  return {[supportDirectory](QString storeKey) {
    // The key names a file: only plain names, never a path.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // Checked before anything touches the disk. "covers_v2" passes and becomes covers_v2.db;
    // "../x" fails on its dots and slash.
    if (!plainName.match(storeKey).hasMatch()) throw std::invalid_argument("Not a store key: " + storeKey.toStdString());
    // Asked on every open, so a change in what the function returns applies to the next database.
    const QString dir = supportDirectory();
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(storeKey + ".db");
    // The path is captured by value because the lambda can be called after this function has
    // returned.
    return std::make_shared<Database>([path] { return OpenOptions{path, {}}; });
  }};
}

}  // namespace sorvella::platform
