// The call interface between Sorvella and libquillon, shared by both sides: entry points,
// function numbers, reply actions, the numbering of tag members and the content hash that
// both sides compare at start-up. No Qt and no TagLib here: the App includes this header too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" {

// A message posted from the library to a reply port. Replies are always byte arrays; the
// type lets a host refuse anything else.
enum { TAGBRIDGE_MESSAGE_BYTES = 1 };
struct TagBridgeMessage {
  int32_t type;
  const uint8_t* data;
  int64_t length;
};

// The host's post function: hands one message to the port. The host copies the bytes before
// it returns. Called from any of the library's threads.
typedef bool (*TagBridgePostFunction)(int64_t port, const TagBridgeMessage* message);

// What the host tells the library about itself; the library keeps it but needs nothing of it.
struct TagBridgeHostApi {
  int32_t version;
};

typedef int32_t (*TagBridgeContentHashFn)(void);
typedef void (*TagBridgeStorePostFunctionFn)(TagBridgePostFunction post);
typedef intptr_t (*TagBridgeInitHostApiFn)(void* data);
typedef uint8_t* (*TagBridgeBufferNewFn)(int32_t length);
typedef uint8_t* (*TagBridgeBufferResizeFn)(uint8_t* buffer, int32_t oldCapacity,
                                            int32_t newCapacity);
typedef void (*TagBridgeDispatchFn)(int32_t function, int64_t port, uint8_t* buffer,
                                    int32_t capacity, int32_t length);
}

namespace sorvella::quillon {

inline constexpr const char* kContentHashSymbol = "tagbridge_content_hash";
inline constexpr const char* kStorePostFunctionSymbol = "tagbridge_store_post_function";
inline constexpr const char* kInitHostApiSymbol = "tagbridge_init_host_api";
inline constexpr const char* kBufferNewSymbol = "tagbridge_buffer_new";
inline constexpr const char* kBufferResizeSymbol = "tagbridge_buffer_resize";
inline constexpr const char* kDispatchSymbol = "tagbridge_dispatch";

inline constexpr int32_t kHostApiVersion = 1;

enum class FunctionNumber : int32_t {
  getPictureFromPath = 3,
  initApp = 5,
  readTag = 6,
  removePictureAtPath = 7,
  writePictureToPath = 8,
  writeTags = 9,
};

enum class ReplyAction : uint8_t {
  success = 0,
  error = 1,
  streamClosed = 2,
  panic = 3,
};

// The members of a tag, numbered as on the wire; a Field variant has the number of the
// member it writes.
enum class TagMember : uint32_t {
  album = 0,
  albumArtist = 1,
  artist = 2,
  comment = 3,
  composer = 4,
  diskNumber = 5,
  diskNumberTotal = 6,
  flagCompilation = 7,
  genre = 8,
  labelFallback2 = 9,
  label = 10,
  lyrics = 11,
  movement = 12,
  movementNumber = 13,
  movementNumberTotal = 14,
  performer = 15,
  labelFallback1 = 16,
  rating = 17,
  title = 18,
  trackNumber = 19,
  trackNumberTotal = 20,
  work = 21,
  year = 22,
};
inline constexpr int kTagMemberCount = 23;

enum class MemberKind : uint8_t { text, uint32, uint8 };

inline constexpr MemberKind kMemberKinds[kTagMemberCount] = {
    MemberKind::text,   MemberKind::text,   MemberKind::text,   MemberKind::text,
    MemberKind::text,   MemberKind::uint32, MemberKind::uint32, MemberKind::uint8,
    MemberKind::text,   MemberKind::text,   MemberKind::text,   MemberKind::text,
    MemberKind::text,   MemberKind::uint32, MemberKind::uint32, MemberKind::text,
    MemberKind::text,   MemberKind::uint32, MemberKind::text,   MemberKind::uint32,
    MemberKind::uint32, MemberKind::text,   MemberKind::uint32,
};

constexpr MemberKind memberKind(TagMember m) {
  return kMemberKinds[static_cast<uint32_t>(m)];
}

// The two label fallbacks are read only; every other member can be written.
constexpr bool isWritableMember(uint32_t number) {
  return number < static_cast<uint32_t>(kTagMemberCount) && number != 9 && number != 16;
}

// Everything both sides must agree on, in words. Any change to an entry point, a function
// number, a message layout or the member table must change this text, and so the hash.
inline constexpr std::string_view kInterfaceDescription =
    "entry: tagbridge_content_hash()->i32; tagbridge_store_post_function(post(i64,msg)->bool);"
    "tagbridge_init_host_api(ptr)->iptr; tagbridge_buffer_new(i32)->ptr;"
    "tagbridge_buffer_resize(ptr,i32,i32)->ptr; tagbridge_dispatch(i32,i64,ptr,i32,i32);"
    "message: {i32 type=1 bytes; ptr; i64 length};"
    "fn 3 getPictureFromPath(text)->opt bytes; fn 5 initApp()->(); fn 6 readTag(text)->opt"
    " TagReadResponse; fn 7 removePictureAtPath(text)->WriteFailures; fn 8 writePictureToPath("
    "text,bytes)->WriteFailures; fn 9 writeTags(list text, Field)->WriteFailures;"
    "WriteFailures: u32 count, then per file left as it was: text path, text reason;"
    "reply: u8 action 0 ok,1 error,2 closed,3 panic(text); little-endian, unpadded;"
    "Properties: u32 bitrate,u64 aux,u64 duration,u64 modified,u32 sampleRate,u64 size;"
    "Tag: 23 optional members, text 0-4 8-12 15 16 18 21, u32 5 6 13 14 17 19 20 22, u8 7;"
    "Field: u32 member (not 9, 16), optional value of the member's type";

constexpr int32_t contentHashOf(std::string_view text) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : text) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return static_cast<int32_t>(hash);
}

inline constexpr int32_t kInterfaceContentHash = contentHashOf(kInterfaceDescription);

}  // namespace sorvella::quillon
