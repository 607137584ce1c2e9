#include "bench/support/quick_page.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQuickStyle>
#include <cstdio>
#include <cstdlib>

void qml_register_types_Sorvella();

namespace sorvella::bench {

void preferOffscreen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    qputenv("QT_QUICK_BACKEND", "software");
}

void prepareQuick() {
  QQuickStyle::setStyle(QStringLiteral("SorvellaStyle"));
  qml_register_types_Sorvella();
}

QQuickItem* makePage(QQmlEngine& engine, QQuickWindow& window, const char* element,
                     const QSize& size) {
  QQmlComponent component(&engine);
  component.setData(QByteArray("import QtQuick\nimport Sorvella\n") + element + " {}",
                    QUrl(QStringLiteral("qrc:/tools/%1.qml").arg(QLatin1String(element))));
  auto* page = qobject_cast<QQuickItem*>(component.create());
  if (!page) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    std::exit(1);
  }
  page->setParentItem(window.contentItem());
  page->setSize(QSizeF(size));
  return page;
}

void scrollOneFrame(QQuickWindow& window, QQuickItem* list, double step) {
  list->setProperty("contentY", list->property("contentY").toDouble() + step);
  showOneFrame(window);
}

void showOneFrame(QQuickWindow& window) {
  bool swapped = false;
  const auto connection =
      QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  window.update();
  while (!swapped) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QObject::disconnect(connection);
}

}  // namespace sorvella::bench
