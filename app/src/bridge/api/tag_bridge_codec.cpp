/*
 * Turns argument values into length-prefixed little-endian bytes and reply bytes back into
 * records. On the way out, the typed writers all end in ArgumentWriter::append, which alone grows
 * the buffer and moves the length. On the way in, openSuccessReply consumes the action byte and
 * hands on a reader, and the decoders then pull values through ReplyReader::take, which alone
 * checks bounds and advances. Neither direction carries member names, so the order of the reads is
 * the format.
 */
#include "src/bridge/api/tag_bridge_codec.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <limits>

#include "src/bridge/api/tag_bridge_errors.h"
#include "src/bridge/api/tag_members.h"

namespace sorvella {

using quillon::MemberKind;
using quillon::ReplyAction;

ArgumentWriter::ArgumentWriter(TagBridgeBufferNewFn bufferNew, TagBridgeBufferResizeFn bufferResize)
    : resize_(bufferResize) {
  constexpr int32_t kFirstCapacity = 8;
  data_ = bufferNew(kFirstCapacity);
  if (!data_) throw TagBridgeCallError("the library could not allocate an argument buffer");
  capacity_ = kFirstCapacity;
}

// Sizes are computed in 64 bits because doubling a capacity of 2^30 would overflow int32_t; the
// result is then clamped. Example: with 4 of 8 bytes used, adding 6 needs 10, so the buffer grows
// to 16.
void ArgumentWriter::append(const void* bytes, qsizetype count) {
  const qint64 needed = qint64(length_) + count;
  if (needed > std::numeric_limits<int32_t>::max())
    throw TagBridgeArgumentError("arguments too large for one native call");
  if (needed >= capacity_) {
    const auto grown = static_cast<int32_t>(std::min<qint64>(
        std::max<qint64>(qint64(capacity_) * 2, needed), std::numeric_limits<int32_t>::max()));
    uint8_t* moved = resize_(data_, capacity_, grown);
    if (!moved) throw TagBridgeCallError("the library could not grow an argument buffer");
    // The buffer may have moved, so a pointer taken from data() before a write must not be used
    // after it.
    data_ = moved;
    capacity_ = grown;
  }
  if (count > 0) std::memcpy(data_ + length_, bytes, static_cast<size_t>(count));
  length_ = static_cast<int32_t>(needed);
}

void ArgumentWriter::writeBool(bool value) {
  writeU8(value ? 1 : 0);
}

void ArgumentWriter::writeU8(quint8 value) {
  append(&value, 1);
}

void ArgumentWriter::writeU32(quint32 value) {
  const quint32 le = qToLittleEndian(value);
  append(&le, 4);
}

void ArgumentWriter::writeBytes(const QByteArray& bytes) {
  // The cast can cut a size beyond 32 bits, but append refuses that same size on the next line, so
  // no call goes out with a wrong prefix.
  writeU32(static_cast<quint32>(bytes.size()));
  append(bytes.constData(), bytes.size());
}

void ArgumentWriter::writeText(const QString& text) {
  // The prefix counts UTF-8 bytes, not QChars: "é" is written as length 2 and two bytes.
  writeBytes(text.toUtf8());
}

void ArgumentWriter::writeTextList(const QStringList& texts) {
  writeU32(static_cast<quint32>(texts.size()));
  for (const auto& text : texts) writeText(text);
}

// Text and absent numbers pass unchecked. The comparison is made in 64 bits, before encodeField
// narrows the value: 256 for a uint8 member is refused here, where the cast would turn it into 0.
void checkField(const Field& field) {
  if (field.isText() || !field.numberValue()) return;
  const qint64 value = *field.numberValue();
  const qint64 max = quillon::memberKind(field.variant()) == MemberKind::uint8
                         ? std::numeric_limits<quint8>::max()
                         : std::numeric_limits<quint32>::max();
  if (value < 0 || value > max)
    throw TagBridgeArgumentError(QStringLiteral("%1: %2 is outside the range 0 to %3")
                                     .arg(field.toString())
                                     .arg(value)
                                     .arg(max));
}

void encodeField(ArgumentWriter& out, const Field& field) {
  // Checked before the first byte is written, so a refused field leaves no half-written record.
  // The layout is variant (4 bytes), presence byte, then the value if there is one; a uint8 member
  // with a value takes 6 bytes.
  checkField(field);
  out.writeU32(static_cast<quint32>(field.variant()));
  out.writeBool(field.hasValue());
  if (!field.hasValue()) return;
  if (field.isText()) {
    out.writeText(*field.textValue());
  } else if (quillon::memberKind(field.variant()) == MemberKind::uint8) {
    out.writeU8(static_cast<quint8>(*field.numberValue()));
  } else {
    out.writeU32(static_cast<quint32>(*field.numberValue()));
  }
}

const char* ReplyReader::take(qsizetype count) {
  // Comparing with what is left avoids overflow in position_ + count. `count` must not be
  // negative, which readBytes ensures. At position 8 of a 10-byte reply, asking for 4 throws and
  // reports 12 needed.
  if (count > reply_.size() - position_)
    throw TagBridgeMalformedReply(QStringLiteral("native reply too short: %1 bytes, %2 needed")
                                      .arg(reply_.size())
                                      .arg(position_ + count));
  const char* p = reply_.constData() + position_;
  position_ += count;
  return p;
}

quint8 ReplyReader::readU8() {
  return static_cast<quint8>(*take(1));
}

quint32 ReplyReader::readU32() {
  return qFromLittleEndian<quint32>(take(4));
}

quint64 ReplyReader::readU64() {
  return qFromLittleEndian<quint64>(take(8));
}

QByteArray ReplyReader::readBytes() {
  const auto length = static_cast<qint32>(readU32());
  if (length < 0)
    throw TagBridgeMalformedReply(
        QStringLiteral("native reply has the negative length %1").arg(length));
  // This constructor copies the bytes, so the result does not depend on the reader's lifetime.
  return QByteArray(take(length), length);
}

QString ReplyReader::readText() {
  const QByteArray bytes = readBytes();
  // Stateless makes a sequence cut off at the end an error instead of being held for a next call.
  // Decoding happens on conversion to QString, so hasError is meaningful only after that.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw TagBridgeMalformedReply("native reply holds malformed UTF-8");
  return text;
}

// A fixed 40 bytes without presence bytes: 4 + 8 + 8 + 8 + 4 + 8.
Properties decodeProperties(ReplyReader& in) {
  Properties p;
  p.bitrate = in.readU32();
  p.auxValue = in.readU64();
  p.duration = in.readU64();
  p.modified = in.readU64();
  p.sampleRate = in.readU32();
  p.size = in.readU64();
  return p;
}

Tag decodeTag(ReplyReader& in) {
  Tag tag;
  forEachTagMember(tag, [&](const char*, auto& member) {
    using Value = typename std::decay_t<decltype(member)>::value_type;
    member = in.readOptional<Value>();
  });
  return tag;
}

TagReadResponse decodeTagReadResponse(ReplyReader& in) {
  TagReadResponse response;
  response.properties = decodeProperties(in);
  response.tag = decodeTag(in);
  return response;
}

// On success the returned reader stands at byte 1, just past the action. An empty reply already
// throws in readU8.
ReplyReader openSuccessReply(QByteArray reply) {
  ReplyReader in(std::move(reply));
  const quint8 action = in.readU8();
  switch (static_cast<ReplyAction>(action)) {
    case ReplyAction::success:
      return in;
    case ReplyAction::error:
      throw TagBridgeErrorReply(in.reply());
    case ReplyAction::streamClosed:
      throw TagBridgeStreamClosed();
    case ReplyAction::panic:
      throw TagBridgePanic(in.readText());
  }
  throw TagBridgeMalformedReply(
      QStringLiteral("native reply has the unknown action %1").arg(action));
}

WriteOutcome decodeWriteOutcome(ReplyReader& in) {
  const quint32 count = in.readU32();
  WriteOutcome out;
  // Each failure takes at least its two lengths: a count the reply cannot hold reserves nothing.
  if (count <= quint32(in.reply().size() / 8)) out.failures.reserve(count);
  // A count larger than the entries present ends in a throw from readText; a count of 0 gives an
  // empty failure list.
  for (quint32 i = 0; i < count; ++i) {
    QString path = in.readText();
    QString reason = in.readText();
    out.failures.push_back({std::move(path), std::move(reason)});
  }
  return out;
}

}  // namespace sorvella
