import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorvella

// A tonal filled button: the secondary container colour, with the text colour that goes on it.
Button {
    focusPolicy: Qt.NoFocus
    Material.background: Theme.secondaryContainer
    Material.foreground: Theme.onSecondaryContainer
}
