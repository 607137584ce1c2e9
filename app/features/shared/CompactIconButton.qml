import QtQuick
import QtQuick.Controls
import Sorvella

// An outlined icon in a small round ink well.
AbstractButton {
    id: button

    property int code
    property color iconColor: Theme.primary
    property real margin: 6
    property real iconSize: 20

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    padding: margin
    contentItem: SymbolIcon { code: button.code; size: button.iconSize; color: button.iconColor }
    background: Rectangle {
        radius: width / 2
        color: button.pressed ? Theme.withAlpha(button.iconColor, 0.16)
                              : button.hovered ? Theme.withAlpha(button.iconColor, 0.08) : "transparent"
    }
}
