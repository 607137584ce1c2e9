import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import Sorvella

// A tonal filled button: the secondary container colour, with the text colour that goes on it.
Button {
    focusPolicy: Qt.NoFocus
    M.Material.background: Theme.secondaryContainer
    M.Material.foreground: Theme.onSecondaryContainer
}
