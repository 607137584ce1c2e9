import QtQuick
import QtQuick.Controls
import Sorvella

// One chip of the track selector, shown selected without a check mark.
AbstractButton {
    id: chip

    property bool selected: false
    // The track's key in the editor's state, by which the page finds the chip.
    property string chipKey

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    padding: 8
    leftPadding: 14
    rightPadding: 14
    implicitHeight: 32
    implicitWidth: Math.max(48, label.implicitWidth + leftPadding + rightPadding)
    Accessible.name: text
    Accessible.role: Accessible.Button
    Accessible.checked: selected

    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: chip.text
        font: Theme.font("labelLarge", 500)
        color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: ChipBackground {
        fill: chip.selected ? Theme.secondaryContainer
                            : chip.hovered ? Theme.withAlpha(Theme.onSurface, 0.08) : "transparent"
        bordered: !chip.selected
    }
}
