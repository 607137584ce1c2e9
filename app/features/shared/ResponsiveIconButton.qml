import QtQuick
import QtQuick.Controls
import Sorvella

// The toolkit's icon button, standard density in medium desktop windows, compact otherwise;
// its icon filled, in primary.
ToolButton {
    id: button

    property int code
    property int selectedCode: 0
    property bool selected: false
    property string tooltip
    property real iconSize: 24

    readonly property bool dense: Window.width < 600
    focusPolicy: Qt.NoFocus
    checkable: false
    checked: selected
    padding: dense ? 4 : 8
    implicitWidth: iconSize + 2 * padding
    implicitHeight: iconSize + 2 * padding
    contentItem: SymbolIcon {
        code: button.selected && button.selectedCode !== 0 ? button.selectedCode : button.code
        filled: true
        size: button.iconSize
        color: Theme.primary
    }
    Accessible.name: tooltip
    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.text: tooltip
    ToolTip.delay: 500
}
