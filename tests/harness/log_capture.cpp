/*
 * Takes over Qt's process-wide message handler for the life of one object. A static handler finds
 * that object through an atomic pointer, stores lines of the program's own categories under a
 * mutex and hands the rest to the earlier handler; the readers take the same mutex and return
 * copies.
 */
#include "tests/harness/log_capture.h"

#include <QLoggingCategory>
#include <atomic>

namespace sorvella::test {

namespace {
std::atomic<LogCapture*> g_capture{nullptr};
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// The dot counts: "sorvella.db" matches, "sorvellax" and a null category do not.
bool isOurs(const char* category) {
  return category && qstrncmp(category, "sorvella.", 9) == 0;
}

void enableOurDebug(QLoggingCategory* category) {
  if (g_previousFilter) g_previousFilter(category);
  if (isOurs(category->categoryName())) category->setEnabled(QtDebugMsg, true);
}
}  // namespace

LogCapture::LogCapture(Levels levels) : withDebug_(levels == WithDebug) {
  LogCapture* none = nullptr;
  // Message handlers are process-wide: two live captures would steal each other's lines.
  if (!g_capture.compare_exchange_strong(none, this)) qFatal("LogCapture: one is already live");
  previous_ = qInstallMessageHandler(&LogCapture::handle);
  if (withDebug_) g_previousFilter = QLoggingCategory::installFilter(&enableOurDebug);
}

LogCapture::~LogCapture() {
  // Reinstalling the earlier filter applies it to every category again.
  if (withDebug_) QLoggingCategory::installFilter(g_previousFilter);
  // The handler goes back before the pointer is cleared, so a new message in between is not
  // dropped by the null check in handle().
  qInstallMessageHandler(previous_);
  g_capture = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  LogCapture* capture = g_capture.load();
  if (!capture) return;
  if (!isOurs(context.category)) {
    // Passed on before the mutex is taken, so the earlier handler never runs under it.
    if (capture->previous_) capture->previous_(type, context, text);
    return;
  }
  QMutexLocker lock(&capture->mutex_);
  capture->lines_.append({type, text});
}

QStringList LogCapture::errors() const {
  QMutexLocker lock(&mutex_);
  QStringList out;
  for (const Line& l : lines_)
    if (l.type == QtCriticalMsg) out << l.text;
  return out;
}

QStringList LogCapture::lines() const {
  QMutexLocker lock(&mutex_);
  QStringList out;
  for (const Line& l : lines_) out << l.text;
  return out;
}

void LogCapture::clear() {
  QMutexLocker lock(&mutex_);
  lines_.clear();
}

}  // namespace sorvella::test
