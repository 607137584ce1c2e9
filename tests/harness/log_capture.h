// Collects the lines logged under Sorvella's categories ("sorvella.…") while it lives, from
// any thread; other messages go on to the handler that was installed before.
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtMessageHandler>

namespace sorvella::test {

class LogCapture {
 public:
  enum Levels { ErrorsOnly, WithDebug };
  // WithDebug turns on the debug lines of every Sorvella category for its lifetime, as
  // QT_LOGGING_RULES="sorvella.*.debug=true" would.
  explicit LogCapture(Levels levels = ErrorsOnly);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The error lines (qCCritical), oldest first.
  QStringList errors() const;
  // Every line, debug included, oldest first.
  QStringList lines() const;
  void clear();

 private:
  struct Line {
    QtMsgType type;
    QString text;
  };
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

  mutable QMutex mutex_;
  QList<Line> lines_;
  QtMessageHandler previous_ = nullptr;
  bool withDebug_ = false;
};

}  // namespace sorvella::test
