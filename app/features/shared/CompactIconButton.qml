import QtQuick
import QtQuick.Controls
import Sorvella

// An outlined icon, at the given weight, in a small round ink well.
AbstractButton {
    id: button

    property int code
    property color iconColor: Theme.primary
    property real margin: 6
    property real iconSize: 20
    property int iconWeight: 400

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    // Screen readers know the button by its tooltip; buttons without one set a name.
    Accessible.name: ToolTip.text
    padding: margin
    contentItem: SymbolIcon {
        code: button.code
        size: button.iconSize
        weight: button.iconWeight
        color: button.iconColor
    }
    background: Rectangle {
        radius: width / 2
        color: button.pressed ? Theme.withAlpha(button.iconColor, 0.16)
                              : button.hovered ? Theme.withAlpha(button.iconColor, 0.08) : "transparent"
    }
}
