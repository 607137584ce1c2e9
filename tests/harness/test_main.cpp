// GoogleTest main with a Qt application, so tests can run event loops, QML and coroutines.
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickStyle>
#include <clocale>

#include <gtest/gtest.h>

#include "platform/reactive/registry.h"
#include "providers/qml_providers.h"

// Generated with the QML module of the App library; calling it also keeps the library linked.
void qml_register_types_Sorvella();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_CONTROLS_STYLE", "SorvellaStyle");
  ::testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  // The program's own controls style, as the runner sets it.
  QQuickStyle::setStyle(QStringLiteral("SorvellaStyle"));
  QGuiApplication::setOrganizationName("SorvellaTests");
  QGuiApplication::setApplicationName("SorvellaTests");
  // libmpv refuses to start unless numbers are formatted the C way.
  std::setlocale(LC_NUMERIC, "C");
  qml_register_types_Sorvella();
  // As the program does before it builds a view; a view that watches a name nobody registered
  // fails the test that built it.
  sorvella::registerQmlProviders();
  sorvella::platform::ProviderRegistry::instance().setUnknownNameHandler([](const QString& name) {
    ADD_FAILURE() << "A view watches " << name.toStdString()
                  << ", which no provider is registered as";
  });
  return RUN_ALL_TESTS();
}
