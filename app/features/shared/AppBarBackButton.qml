import QtQuick
import QtQuick.Controls
import Sorvella

// The app bar's back button: the sharp back arrow; nothing when the nearest navigator cannot pop.
ToolButton {
    id: back

    property StackView navigator: null

    visible: navigator !== null && navigator.depth > 1
    focusPolicy: Qt.NoFocus
    Accessible.name: "Back"
    padding: 8
    background: Item {}
    contentItem: SymbolIcon {
        code: 0xE2EA
        sharp: true
        size: 18
        color: Theme.primary
    }
    onClicked: navigator.pop()
}
