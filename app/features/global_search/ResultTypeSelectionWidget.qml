import QtQuick
import QtQuick.Controls
import Sorvella

// One chip per result type, 8 pixels apart; a chosen type's chip is drawn in the primary colour.
Row {
    id: chips

    property var types: []
    property var chosen: []
    signal toggled(string type)

    spacing: 8

    Repeater {
        model: chips.types
        delegate: AbstractButton {
            id: chip
            required property string modelData
            readonly property bool selected: chips.chosen.indexOf(modelData) >= 0
            objectName: "resultTypeChip_" + modelData
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            text: modelData[0].toUpperCase() + modelData.slice(1)
            Accessible.name: text
            padding: 8
            leftPadding: 12
            rightPadding: 12
            contentItem: Text {
                textFormat: Text.PlainText
                text: chip.text
                font: Theme.font("labelMedium")
                color: chip.selected ? Theme.onPrimary : Theme.onSurface
                verticalAlignment: Text.AlignVCenter
            }
            background: ChipBackground {
                fill: chip.selected ? Theme.primary
                                    : chip.hovered ? Theme.withAlpha(Theme.onSurface, 0.08) : "transparent"
                bordered: !chip.selected
            }
            onClicked: chips.toggled(modelData)
        }
    }
}
