/*
 * Builds one line of text from an event, its type choosing the wording, and streams that same line
 * to QDebug.
 */
#include "platform/watch/file_system_event.h"

namespace sorvella::platform {

QString describe(const FileSystemEvent& event) {
  QString text;
  switch (event.type) {
    case FileSystemEvent::Type::Create:
      text = QStringLiteral("create ") + event.path;
      break;
    case FileSystemEvent::Type::Modify:
      text =
          QStringLiteral("modify ") + event.path +
          (event.contentChanged ? QStringLiteral(" (content)") : QStringLiteral(" (attributes)"));
      break;
    case FileSystemEvent::Type::Delete:
      text = QStringLiteral("delete ") + event.path;
      break;
    case FileSystemEvent::Type::Move:
      // A move may lack a destination; it then reads "move /a -> (outside)".
      text = QStringLiteral("move ") + event.path + QStringLiteral(" -> ") +
             event.destination.value_or(QStringLiteral("(outside)"));
      break;
  }
  if (event.isDirectory) text += QStringLiteral(" (dir)");
  return text;
}

QDebug operator<<(QDebug debug, const FileSystemEvent& event) {
  // Puts the caller's stream settings back on return, so noquote(), which stops QDebug quoting and
  // escaping the text, does not affect what is streamed next.
  QDebugStateSaver saver(debug);
  debug.noquote() << describe(event);
  return debug;
}

}  // namespace sorvella::platform
