// The failures of the native tagging channel.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace sorvella {

inline constexpr const char* kTagBridgeNotInitialised =
    "TagBridge has not been initialised: call TagBridge.init first";

// The channel used in a state that does not allow it: before init, init twice, or a
// library built for another interface.
class TagBridgeStateError : public std::logic_error {
 public:
  explicit TagBridgeStateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// An entry point missing from the library, or an argument that cannot be sent.
class TagBridgeArgumentError : public std::invalid_argument {
 public:
  explicit TagBridgeArgumentError(const QString& message)
      : std::invalid_argument(message.toStdString()) {}
};

// The library could not be opened; carries the loader's message.
class TagBridgeLoadError : public std::runtime_error {
 public:
  explicit TagBridgeLoadError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A call that failed: its reply was a failure, or could not be read.
class TagBridgeCallError : public std::runtime_error {
 public:
  explicit TagBridgeCallError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The function panicked inside the library; carries the library's message.
class TagBridgePanic : public TagBridgeCallError {
 public:
  explicit TagBridgePanic(QString message)
      : TagBridgeCallError("native tagging call panicked: " + message),
        message_(std::move(message)) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The library answered with its error action; carries the reply as received.
class TagBridgeErrorReply : public TagBridgeCallError {
 public:
  explicit TagBridgeErrorReply(QByteArray reply)
      : TagBridgeCallError("native tagging call failed, reply " +
                           QString::fromLatin1(reply.toHex(' '))),
        reply_(std::move(reply)) {}
  const QByteArray& reply() const { return reply_; }

 private:
  QByteArray reply_;
};

class TagBridgeStreamClosed : public TagBridgeCallError {
 public:
  TagBridgeStreamClosed() : TagBridgeCallError("native tagging call: stream closed") {}
};

// A reply of the wrong form: not bytes, too short, a negative length, malformed UTF-8, or an
// action that is none of the known ones.
class TagBridgeMalformedReply : public TagBridgeCallError {
 public:
  using TagBridgeCallError::TagBridgeCallError;
};

}  // namespace sorvella
