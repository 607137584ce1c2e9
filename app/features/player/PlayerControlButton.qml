import QtQuick
import QtQuick.Controls
import Sorvella

// One transport button: its icon filled at weight 900; small and compact in the medium
// layout, larger and comfortable otherwise.
AbstractButton {
    id: button

    property int code
    property bool medium: true
    signal triggered()

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    padding: medium ? 6 : 10
    onClicked: triggered()

    contentItem: SymbolIcon {
        code: button.code
        filled: true
        size: button.medium ? 20 : 28
        weight: 900
        color: Theme.onSurface
    }
    background: Rectangle {
        radius: width / 2
        color: button.pressed ? Theme.withAlpha(Theme.onSurface, 0.16)
                              : button.hovered ? Theme.withAlpha(Theme.onSurface, 0.08) : "transparent"
    }
}
