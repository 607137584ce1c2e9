/*
 * Builds a component from source text in an engine prepared like the program's, then shows the
 * result: an item goes into a window made here, a root that is a window is shown itself.
 */
#include "tests/harness/qml_loader.h"

#include <QQmlContext>
#include <QUrl>

#include "features/root/app_registrations.h"
#include "tests/harness/build_paths.h"

namespace sorvella::test {

QmlLoader::QmlLoader() : engine_(std::make_unique<QQmlEngine>()) {
  engine_->addImportPath(qmlImportDir());
  engine_->addImportPath(QStringLiteral("qrc:/"));
  // As the program prepares its engine.
  prepareQmlEngine(*engine_);
}

QmlLoader::~QmlLoader() {
  // The object goes before the window that displays it and the engine that runs it.
  delete object_;
  component_.reset();
  window_.reset();
  engine_.reset();
}

QObject* QmlLoader::create(const QByteArray& source, const QVariantMap& properties,
                           QSize windowSize) {
  component_ = std::make_unique<QQmlComponent>(engine_.get());
  component_->setData(source, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
  if (component_->isError()) {
    errors_ = component_->errorString();
    return nullptr;
  }
  object_ = component_->createWithInitialProperties(properties);
  // Source that compiles can still fail here, for example with a required property left unset.
  if (!object_) {
    errors_ = component_->errorString();
    return nullptr;
  }
  if (auto* item = qobject_cast<QQuickItem*>(object_)) {
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(windowSize);
    // This sets the visual parent only; the destructor still has to delete the object.
    item->setParentItem(window_->contentItem());
    item->setSize(windowSize);
    window_->show();
  } else if (auto* win = qobject_cast<QQuickWindow*>(object_)) {
    win->resize(windowSize);
    win->show();
  }
  return object_;
}

QObject* findByName(QObject* root, const QString& objectName) {
  if (!root) return nullptr;
  if (root->objectName() == objectName) return root;
  // Visual children come first, since an item's visual parent need not be its QObject parent.
  if (auto* item = qobject_cast<QQuickItem*>(root)) {
    for (QQuickItem* child : item->childItems()) {
      if (QObject* found = findByName(child, objectName)) return found;
    }
  }
  return root->findChild<QObject*>(objectName);
}

}  // namespace sorvella::test
