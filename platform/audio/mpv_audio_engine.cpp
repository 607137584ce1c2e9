/*
 * Plays audio through libmpv, whose functions are looked up at run time and called through one
 * table of pointers. The first open or setNext creates the mpv handle; until then volume changes
 * are only remembered, and pause, seek and stop reach no player. Requests go out asynchronously,
 * and answers come back as events that drain reads one by one and handle turns into signals. A
 * file is known by two numbers, the caller's item and mpv's playlist entry id; the reply to
 * "loadfile" links them, and reports that arrive before that reply are kept and replayed.
 */
#include "platform/audio/mpv_audio_engine.h"

#include <dlfcn.h>

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include <mpv/client.h>

#include "platform/audio/audio_types.h"

namespace sorvella::platform {

namespace {

// libmpv and the many libraries it needs (decoders, filters, audio and video outputs) are
// opened when playback first needs them, not with the program: linked, they cost every start
// the loading and relocating of about 180 libraries before the window could show.
struct MpvApi {
  // Each pointer takes its type from the declaration in mpv's header, so calls through the table
  // are checked like direct ones. decltype does not evaluate its operand, so naming the functions
  // here creates no link dependency on libmpv.
  decltype(&::mpv_client_api_version) client_api_version;
  decltype(&::mpv_command_async) command_async;
  decltype(&::mpv_command_node_async) command_node_async;
  decltype(&::mpv_create) create;
  decltype(&::mpv_error_string) error_string;
  decltype(&::mpv_get_property) get_property;
  decltype(&::mpv_initialize) initialize;
  decltype(&::mpv_observe_property) observe_property;
  decltype(&::mpv_request_log_messages) request_log_messages;
  decltype(&::mpv_set_option_string) set_option_string;
  decltype(&::mpv_set_property_async) set_property_async;
  decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
  decltype(&::mpv_terminate_destroy) terminate_destroy;
  decltype(&::mpv_wait_event) wait_event;
};

// F is deduced from the table field, so the cast yields the type that the field declares. A
// missing symbol throws, so a table that loadMpv returns has no null entry.
template <typename F>
void resolve(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(library, name));
  if (!into) throw AudioError(QStringLiteral("libmpv has no %1").arg(QString::fromLatin1(name)));
}

MpvApi loadMpv() {
  void* library = nullptr;
  QString why;
  for (const char* name : {"libmpv.so.2", "libmpv.so"}) {
    // RTLD_NOW binds all symbols here, so an incomplete library fails at loading and not in the
    // middle of playback. When both names fail, `why` holds the message for the last one tried.
    library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library) break;
    why = QString::fromLocal8Bit(dlerror());
  }
  if (!library) throw AudioError(QStringLiteral("libmpv could not be loaded: %1").arg(why));
  MpvApi api{};
  // Resolved and checked before the other functions, so a wrong major version is reported as such
  // and not as a missing symbol. The major number sits above the low 16 bits: 0x20003 >> 16 gives
  // 2.
  resolve(library, "mpv_client_api_version", api.client_api_version);
  // The same major version as the header these calls were built against: their layouts hold.
  if (api.client_api_version() >> 16 != MPV_CLIENT_API_VERSION >> 16) {
    dlclose(library);
    throw AudioError(QStringLiteral("libmpv has client API %1, not %2")
                         .arg(api.client_api_version() >> 16)
                         .arg(MPV_CLIENT_API_VERSION >> 16));
  }
  resolve(library, "mpv_command_async", api.command_async);
  resolve(library, "mpv_command_node_async", api.command_node_async);
  resolve(library, "mpv_create", api.create);
  resolve(library, "mpv_error_string", api.error_string);
  resolve(library, "mpv_get_property", api.get_property);
  resolve(library, "mpv_initialize", api.initialize);
  resolve(library, "mpv_observe_property", api.observe_property);
  resolve(library, "mpv_request_log_messages", api.request_log_messages);
  resolve(library, "mpv_set_option_string", api.set_option_string);
  resolve(library, "mpv_set_property_async", api.set_property_async);
  resolve(library, "mpv_set_wakeup_callback", api.set_wakeup_callback);
  resolve(library, "mpv_terminate_destroy", api.terminate_destroy);
  resolve(library, "mpv_wait_event", api.wait_event);
  return api;  // the library stays loaded for the program's life
}

// Loaded at the first call; a failed load is tried again at the next.
const MpvApi& api() {
  static const MpvApi loaded = loadMpv();
  return loaded;
}

// Ids for observe_property that come back as reply_userdata. They may equal an item's number,
// because handle reads them only for property changes and reads items only for command replies.
enum Observed : uint64_t { kTimePos = 1, kDuration, kPausedForCache };

// Rounds to the nearest millisecond and does not cut off: 0.0126 s is 12.6 ms and becomes 13.
qint64 toMs(double seconds) {
  return qint64(std::llround(seconds * 1000.0));
}

void setOption(mpv_handle* mpv, const char* name, const QByteArray& value) {
  if (api().set_option_string(mpv, name, value.constData()) < 0)
    throw AudioError(QStringLiteral("libmpv rejected the option %1=%2")
                         .arg(QString::fromLatin1(name), QString::fromUtf8(value)));
}

// For options that only save work: a libmpv without them plays all the same.
void trySetOption(mpv_handle* mpv, const char* name, const QByteArray& value) {
  api().set_option_string(mpv, name, value.constData());
}

// The reply of "loadfile": a map that holds the new playlist entry's id.
std::optional<qint64> playlistEntryId(const mpv_node& result) {
  // A node is a tagged union: u.list may be read only once the format says map. The same holds for
  // the value found below, whose format is tested before its int64 is read.
  if (result.format != MPV_FORMAT_NODE_MAP) return std::nullopt;
  for (int i = 0; i < result.u.list->num; ++i) {
    if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
        result.u.list->values[i].format == MPV_FORMAT_INT64)
      return result.u.list->values[i].u.int64;
  }
  return std::nullopt;
}

}  // namespace

MpvAudioEngine::MpvAudioEngine(const MpvEngineOptions& options, QObject* parent)
    : AudioEngine(parent), options_(options) {}

// Callers return at once on false, as the failure is already queued as itemFailed. mpv_ stays null
// after a failed start, so the next call tries again.
bool MpvAudioEngine::started(quint64 item) {
  if (mpv_) return true;
  try {
    start();
    return true;
  } catch (const AudioError& e) {
    failLater(item, e.message());
    return false;
  }
}

void MpvAudioEngine::start() {
  const MpvEngineOptions& options = options_;
  mpv_ = api().create();
  if (!mpv_) throw AudioError(QStringLiteral("libmpv could not be created"));
  // Any throw from here on destroys the handle and resets mpv_, so outside this function a
  // non-null mpv_ means an initialized player. The options are set before initialize so that they
  // hold from its start.
  try {
    setOption(mpv_, "config", "no");
    setOption(mpv_, "terminal", "no");
    setOption(mpv_, "input-default-bindings", "no");
    setOption(mpv_, "input-vo-keyboard", "no");
    setOption(mpv_, "osc", "no");
    setOption(mpv_, "load-scripts", "no");
    setOption(mpv_, "ytdl", "no");
    // mpv's built-in scripts, each a Lua state on a thread of its own, serve its own window.
    trySetOption(mpv_, "load-stats-overlay", "no");
    trySetOption(mpv_, "load-osd-console", "no");
    trySetOption(mpv_, "load-auto-profiles", "no");
    setOption(mpv_, "vo", "null");
    setOption(mpv_, "video", "no");
    setOption(mpv_, "audio-display", "no");
    // Without this mpv would quit when its playlist runs empty, and a later open would have no
    // running core to load into.
    setOption(mpv_, "idle", "yes");
    // An entry must really end at its last sample: itemEnded depends on the end-of-file event,
    // which a file kept open would not give.
    setOption(mpv_, "keep-open", "no");
    setOption(mpv_, "gapless-audio", "yes");
    setOption(mpv_, "prefetch-playlist", "yes");
    // Exact seeks and positions, not the nearest key frame.
    setOption(mpv_, "hr-seek", "yes");
    // "auto" (and nothing) leaves the choice to libmpv, which probes the system's drivers in
    // turn; it knows no driver of that name.
    if (!options.audioOutput.isEmpty() && options.audioOutput != u"auto")
      setOption(mpv_, "ao", options.audioOutput.toUtf8());
    if (!options.clientName.isEmpty())
      setOption(mpv_, "audio-client-name", options.clientName.toUtf8());
    if (const int rc = api().initialize(mpv_); rc < 0)
      throw AudioError(QStringLiteral("libmpv could not start: %1 (is LC_NUMERIC \"C\"?)")
                           .arg(QString::fromUtf8(api().error_string(rc))));
  } catch (...) {
    api().terminate_destroy(mpv_);
    mpv_ = nullptr;
    throw;
  }
  // Hands over the volume that setVolume stored while there was no handle; the initial 1.0 gives
  // 100.
  double percent = mpvVolumeForGain(volume_);
  api().set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &percent);
  api().request_log_messages(mpv_, "error");
  api().observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  api().observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
  api().observe_property(mpv_, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
  api().set_wakeup_callback(
      mpv_,
      [](void* self) {
        auto* engine = static_cast<MpvAudioEngine*>(self);
        // One queued drain at a time is enough: it reads every event there is.
        if (!engine->drainQueued_.exchange(true))
          QMetaObject::invokeMethod(engine, &MpvAudioEngine::drain, Qt::QueuedConnection);
      },
      this);
}

// A drain that is still queued is discarded by Qt together with this object, so it cannot run on a
// destroyed engine.
MpvAudioEngine::~MpvAudioEngine() {
  if (!mpv_) return;
  // After this returns, the callback no longer runs on mpv's threads.
  api().set_wakeup_callback(mpv_, nullptr, nullptr);
  api().terminate_destroy(mpv_);
}

void MpvAudioEngine::command(std::initializer_list<const char*> args) {
  if (!mpv_) return;  // nothing opened yet
  // libmpv finds the end of the arguments by a null pointer, which is added to a copy here so that
  // callers need not pass it.
  std::vector<const char*> argv(args);
  argv.push_back(nullptr);
  api().command_async(mpv_, 0, argv.data());
}

void MpvAudioEngine::failLater(quint64 item, const QString& message) {
  // Deferred to the event loop so that the signal never fires inside the caller's own open or
  // setNext. With `this` as context, the timer's call is dropped if the engine is destroyed first.
  QTimer::singleShot(0, this, [this, item, message] { emit itemFailed(item, message); });
}

void MpvAudioEngine::loadFile(quint64 item, const QUrl& uri, const char* flags, qint64 startMs) {
  if (!uri.isLocalFile()) {
    failLater(item, QStringLiteral("Not a local file: %1").arg(uri.toDisplayString()));
    return;
  }
  // path and start must be named locals: the nodes below only point into their bytes, which have
  // to live until the command has been handed over.
  const QByteArray path = uri.toLocalFile().toUtf8();
  // Seconds with three decimals keep the full millisecond: 83456 becomes "start=83.456".
  // QByteArray::number writes a point in any locale.
  const QByteArray start =
      QByteArray("start=") + QByteArray::number(double(startMs) / 1000.0, 'f', 3);
  // Entered before the command is sent, since handle ignores a reply whose item is not in names_.
  names_.insert(item, uri.toLocalFile());

  // Named arguments: the path travels as one value and is never parsed as options.
  mpv_node values[4];
  char* keys[4] = {const_cast<char*>("name"), const_cast<char*>("url"), const_cast<char*>("flags"),
                   const_cast<char*>("options")};
  values[0].format = MPV_FORMAT_STRING;
  values[0].u.string = const_cast<char*>("loadfile");
  values[1].format = MPV_FORMAT_STRING;
  values[1].u.string = const_cast<char*>(path.constData());
  values[2].format = MPV_FORMAT_STRING;
  values[2].u.string = const_cast<char*>(flags);
  values[3].format = MPV_FORMAT_STRING;
  values[3].u.string = const_cast<char*>(start.constData());
  mpv_node_list list{4, values, keys};
  mpv_node node;
  node.format = MPV_FORMAT_NODE_MAP;
  node.u.list = &list;
  // The item travels as reply_userdata and so must not be 0, which marks requests without an item.
  // A negative result means the command was not queued and no reply will come, so the failure is
  // reported here.
  if (const int rc = api().command_node_async(mpv_, item, &node); rc < 0)
    failLater(item, QStringLiteral("%1: %2").arg(uri.toLocalFile(),
                                                 QString::fromUtf8(api().error_string(rc))));
}

void MpvAudioEngine::open(quint64 item, const QUrl& uri, qint64 startMs, bool paused) {
  if (!started(item)) return;
  // Forgetting the old items first makes late replies and end reports about them find no match, so
  // they raise no signal for an item that was replaced.
  items_.clear();
  names_.clear();
  early_.clear();
  seeking_ = false;
  int flag = paused ? 1 : 0;
  api().set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
  // loadFile will refuse this address without sending "replace", so the previous file has to be
  // stopped here or it would play on.
  if (!uri.isLocalFile()) command({"stop"});
  loadFile(item, uri, "replace", startMs);
}

void MpvAudioEngine::setNext(quint64 item, const QUrl& uri) {
  if (!started(item)) return;
  // Everything but the playing entry goes; then the follower is appended (and started, should
  // mpv have run out of entries meanwhile).
  command({"playlist-clear"});
  loadFile(item, uri, "append-play", 0);
}

void MpvAudioEngine::clearNext() {
  if (!mpv_) return;  // nothing opened yet
  command({"playlist-clear"});
}

void MpvAudioEngine::setPaused(bool paused) {
  if (!mpv_) return;  // an open gives its own pause state
  int flag = paused ? 1 : 0;
  api().set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvAudioEngine::seek(qint64 positionMs) {
  if (!mpv_) return;
  // 83456 becomes "83.456", an absolute position in seconds.
  const QByteArray target = QByteArray::number(double(positionMs) / 1000.0, 'f', 3);
  seeking_ = true;
  command({"seek", target.constData(), "absolute+exact"});
}

// Gains outside 0..1 are clamped: 0.125 gives 50, since 0.5 cubed is 0.125, and 2.0 gives 100 just
// as 1.0 does.
double mpvVolumeForGain(double gain) {
  // mpv turns its volume v into the amplitude factor (v / 100)^3, so that its slider feels even
  // to the ear; ours is the factor itself.
  return 100.0 * std::cbrt(std::clamp(gain, 0.0, 1.0));
}

void MpvAudioEngine::setVolume(double volume) {
  volume_ = volume;
  if (!mpv_) return;  // given at the start
  double percent = mpvVolumeForGain(volume);
  api().set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &percent);
}

void MpvAudioEngine::stop() {
  // With the tables empty, the end report that this stop causes matches no item and is dropped by
  // fileEnded.
  items_.clear();
  names_.clear();
  early_.clear();
  seeking_ = false;
  command({"stop"});
}

void MpvAudioEngine::drain() {
  // Cleared before reading: a wakeup during the loop then queues another drain. Cleared
  // afterwards, an event arriving between the last read and the store could stay unread.
  drainQueued_.store(false);
  while (mpv_) {
    // A timeout of 0 returns at once, with MPV_EVENT_NONE when the queue is empty, so the UI
    // thread does not block. The event is valid only until the next wait_event, so handle must
    // finish with it first.
    mpv_event* event = api().wait_event(mpv_, 0);
    if (!event || event->event_id == MPV_EVENT_NONE) break;
    handle(*event);
  }
}

void MpvAudioEngine::handle(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY: {
      const quint64 item = event.reply_userdata;
      // Skips replies to plain commands, sent with 0, and to items that an open or stop has
      // forgotten since.
      if (!item || !names_.contains(item)) break;
      const auto* reply = static_cast<const mpv_event_command*>(event.data);
      const auto id = event.error >= 0 && reply ? playlistEntryId(reply->result) : std::nullopt;
      if (!id) {
        emit itemFailed(
            item, QStringLiteral("%1: %2").arg(names_.value(item),
                                               QString::fromUtf8(api().error_string(event.error))));
        break;
      }
      // Must precede the replay, which looks the id up in items_. If "loaded" for entry 7 came
      // first, early_ holds {7, true, 0, 0}; once 7 is linked, fileLoaded(7) emits itemStarted.
      // Reports for other ids go back into early_, which the exchange has emptied.
      items_.insert(*id, item);
      for (const Early& e : std::exchange(early_, {})) {
        if (e.mpvId != *id) {
          early_.push_back(e);
        } else if (e.loaded) {
          fileLoaded(e.mpvId);
        } else {
          fileEnded(e.mpvId, e.reason, e.error);
        }
      }
      break;
    }
    case MPV_EVENT_START_FILE: {
      const auto* start = static_cast<const mpv_event_start_file*>(event.data);
      // The file-loaded event carries no entry id, so the one announced here is used for it.
      // Clearing lastError_ keeps a message about an earlier file out of this one's failure.
      playingMpvId_ = start->playlist_entry_id;
      lastError_.clear();
      break;
    }
    case MPV_EVENT_FILE_LOADED:
      fileLoaded(playingMpvId_);
      break;
    case MPV_EVENT_END_FILE: {
      const auto* end = static_cast<const mpv_event_end_file*>(event.data);
      fileEnded(end->playlist_entry_id, end->reason, end->error);
      break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
      seeking_ = false;
      break;
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* message = static_cast<const mpv_event_log_message*>(event.data);
      lastError_ = QString::fromUtf8(message->text).trimmed();
      break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
      const auto* property = static_cast<const mpv_event_property*>(event.data);
      switch (event.reply_userdata) {
        case kTimePos:
          // When the property is unavailable its format is not double, and its data must not be
          // read.
          if (property->format == MPV_FORMAT_DOUBLE && !seeking_)
            emit positionChanged(toMs(*static_cast<double*>(property->data)));
          break;
        case kDuration:
          emit durationChanged(property->format == MPV_FORMAT_DOUBLE
                                   ? toMs(*static_cast<double*>(property->data))
                                   : -1);
          break;
        case kPausedForCache: {
          const bool on = property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data);
          // Only changes are signalled, and the field already has the new value when the listeners
          // run.
          if (on != pausedForCache_) emit bufferingChanged(pausedForCache_ = on);
          break;
        }
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
}

void MpvAudioEngine::fileLoaded(qint64 mpvId) {
  const auto found = items_.constFind(mpvId);
  if (found == items_.cend()) {
    early_.push_back({mpvId, true, 0, 0});
    return;
  }
  double duration = -1;
  // Asked for directly so that itemStarted can carry the length; -1 tells listeners that it is not
  // known.
  const bool known = api().get_property(mpv_, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0;
  seeking_ = false;
  emit itemStarted(*found, known ? toMs(duration) : -1);
}

void MpvAudioEngine::fileEnded(qint64 mpvId, int reason, int error) {
  const auto found = items_.constFind(mpvId);
  if (found == items_.cend()) {
    // Stopped or replaced entries of ours are forgotten; only unmatched reports wait.
    if (reason == MPV_END_FILE_REASON_EOF || reason == MPV_END_FILE_REASON_ERROR)
      early_.push_back({mpvId, false, reason, error});
    return;
  }
  // Copied out because the removal invalidates `found`. The entry goes before the signals, so a
  // listener that opens another item meets no leftover of this one. Ends for other reasons, such
  // as a stop, raise no signal.
  const quint64 item = *found;
  items_.remove(mpvId);
  if (reason == MPV_END_FILE_REASON_EOF) {
    emit itemEnded(item);
  } else if (reason == MPV_END_FILE_REASON_ERROR) {
    QString message = QStringLiteral("%1: %2").arg(names_.value(item),
                                                   QString::fromUtf8(api().error_string(error)));
    if (!lastError_.isEmpty()) message += QStringLiteral(" (%1)").arg(lastError_);
    emit itemFailed(item, message);
  }
  names_.remove(item);
}

}  // namespace sorvella::platform
