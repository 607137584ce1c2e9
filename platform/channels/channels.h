// The named channels on which the runner registers the native services, in its fixed order,
// before the App library sends anything. A service asked for on a channel that nothing
// registered fails with MissingChannelError, as a call to a missing native half would.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace sorvella::platform {

struct MissingChannelError : std::runtime_error {
  explicit MissingChannelError(const QString& channel)
      : std::runtime_error(("No native service is registered on channel " + channel).toStdString()) {}
};

namespace channel {
inline constexpr auto mediaSession = "sorvella/media_session";
inline constexpr auto audioSession = "sorvella/audio_session";
inline constexpr auto updates = "sorvella/updates";
inline constexpr auto audio = "sorvella/audio";
inline constexpr auto packageInfo = "sorvella/package_info";
inline constexpr auto directories = "sorvella/directories";
inline constexpr auto screen = "sorvella/screen";
inline constexpr auto crashReports = "sorvella/crash_reports";
inline constexpr auto coverCacheIndex = "sorvella/cover_cache_index";
inline constexpr auto sqlite = "sorvella/sqlite";
inline constexpr auto links = "sorvella/links";
inline constexpr auto clipboard = "sorvella/clipboard";
inline constexpr auto window = "sorvella/window";
}  // namespace channel

class ChannelRegistry {
 public:
  static ChannelRegistry& instance();

  // Records a channel as served; registering one twice keeps its first place.
  void add(const QString& name);
  bool contains(const QString& name) const { return names_.contains(name); }
  // Throws MissingChannelError unless the channel was registered.
  void require(const QString& name) const;
  // In registration order.
  QStringList names() const { return names_; }
  // Tests only.
  void clear() { names_.clear(); }

 private:
  QStringList names_;
};

}  // namespace sorvella::platform
