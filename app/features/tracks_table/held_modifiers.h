// Which modifier keys are held at this moment, as the toolkit last heard from the keyboard.
// Table commands read it themselves at the moment of a click; the views do not pass it.
// The Command key of a Mac keyboard is Ctrl here.
#pragma once

#include <Qt>
#include <functional>

namespace sorvella {

Qt::KeyboardModifiers heldModifiers();
inline bool shiftHeld() {
  return heldModifiers().testFlag(Qt::ShiftModifier);
}
inline bool commandHeld() {
  return heldModifiers().testFlag(Qt::ControlModifier);
}

// Replaces where the modifiers come from (tests); an empty function restores the toolkit's.
void setHeldModifiersSource(std::function<Qt::KeyboardModifiers()> source);

}  // namespace sorvella
