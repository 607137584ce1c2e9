// The wire codec of the native tagging channel: arguments written straight into a buffer
// of the library's memory, and replies read in one pass.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "native/quillon/quillon_interface.h"
#include "src/bridge/api/tagging_records.h"

namespace sorvella {

// Writes a request into memory that the library allocated. The first capacity is 8 bytes;
// before a write that would make the length reach or pass the capacity, the buffer grows to
// the larger of twice the capacity and the length needed.
class ArgumentWriter {
 public:
  ArgumentWriter(TagBridgeBufferNewFn bufferNew, TagBridgeBufferResizeFn bufferResize);
  ArgumentWriter(const ArgumentWriter&) = delete;
  ArgumentWriter& operator=(const ArgumentWriter&) = delete;

  void writeBool(bool value);
  void writeU8(quint8 value);
  void writeU32(quint32 value);
  void writeBytes(const QByteArray& bytes);
  void writeText(const QString& text);
  void writeTextList(const QStringList& texts);

  uint8_t* data() const { return data_; }
  int32_t capacity() const { return capacity_; }
  int32_t length() const { return length_; }

 private:
  void append(const void* bytes, qsizetype count);

  TagBridgeBufferResizeFn resize_;
  uint8_t* data_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
};

// Throws TagBridgeArgumentError when the field's number lies outside its wire type
// (unsigned 32-bit, or unsigned 8-bit for flagCompilation). Callers check before they
// allocate, so a refused field reaches nothing.
void checkField(const Field& field);
void encodeField(ArgumentWriter& out, const Field& field);

// Reads a reply; every read past its end, a negative length or malformed UTF-8 throws
// TagBridgeMalformedReply.
class ReplyReader {
 public:
  explicit ReplyReader(QByteArray reply) : reply_(std::move(reply)) {}

  bool readBool() { return readU8() != 0; }
  quint8 readU8();
  quint32 readU32();
  quint64 readU64();
  QByteArray readBytes();
  QString readText();

  template <typename T>
  std::optional<T> readOptional() {
    if (!readBool()) return std::nullopt;
    if constexpr (std::is_same_v<T, QString>) {
      return readText();
    } else if constexpr (std::is_same_v<T, QByteArray>) {
      return readBytes();
    } else if constexpr (std::is_same_v<T, quint8>) {
      return readU8();
    } else {
      return readU32();
    }
  }

  const QByteArray& reply() const { return reply_; }

 private:
  const char* take(qsizetype count);
  QByteArray reply_;
  qsizetype position_ = 0;
};

Properties decodeProperties(ReplyReader& in);
Tag decodeTag(ReplyReader& in);
TagReadResponse decodeTagReadResponse(ReplyReader& in);
WriteOutcome decodeWriteOutcome(ReplyReader& in);

// Reads the action byte of a reply: gives the reader at the result for a success, throws
// the failure the reply stands for otherwise.
ReplyReader openSuccessReply(QByteArray reply);

}  // namespace sorvella
