/*
 * Answers which modifiers are held by calling a replaceable function kept in a function-local
 * static, or the toolkit when that function is empty.
 */
#include "features/tracks_table/held_modifiers.h"

#include <QGuiApplication>

namespace sorvella {

namespace {
std::function<Qt::KeyboardModifiers()>& source() {
  static std::function<Qt::KeyboardModifiers()> s;
  return s;
}
}  // namespace

Qt::KeyboardModifiers heldModifiers() {
  if (source()) return source()();
  return QGuiApplication::keyboardModifiers();
}

void setHeldModifiersSource(std::function<Qt::KeyboardModifiers()> s) {
  source() = std::move(s);
}

}  // namespace sorvella
