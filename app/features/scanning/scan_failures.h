// The actions of the scan failures dialog `ScanFailuresListDialog`: copying every failed path
// to the clipboard and showing one failed file in the desktop's file manager.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>

class QQmlEngine;
class QJSEngine;

namespace sorvella {

class ScanFailuresActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static ScanFailuresActions* create(QQmlEngine*, QJSEngine*);

  // "Copy Paths": the paths, each after a line feed but the first, as plain text.
  Q_INVOKABLE void copyPaths(const QStringList& paths);
  // "Reveal in finder": the file selected in the file manager, or its folder opened; the user
  // is told when neither can be done.
  Q_INVOKABLE void reveal(const QString& path);

 private:
  ScanFailuresActions() = default;
};

}  // namespace sorvella
