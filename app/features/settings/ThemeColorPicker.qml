import QtQuick
import Sorvella

// "Color Theme": sixteen swatches in eight columns; the stored one carries a check mark.
SettingsSection {
    id: section
    title: "Color Theme"
    description: ["Pick your own favorite color to match your mood."]

    SettingsState { id: settings }

    Grid {
        id: grid
        objectName: "swatches"
        columns: 8
        spacing: 6
        readonly property real cell: section.windowWidth >= 840 ? 40 : Math.max(0, (parent.width - 7 * spacing) / 8)

        Repeater {
            model: settings.themeColors
            Rectangle {
                id: swatch
                required property color modelData
                required property int index
                readonly property string hex: settings.hexOf(modelData)
                objectName: "swatch_" + index
                width: grid.cell
                height: grid.cell
                radius: 4
                color: modelData
                clip: true

                Rectangle {
                    id: ink
                    property real size: 0
                    width: size
                    height: size
                    radius: size / 2
                    color: Theme.withAlpha("white", 0.3)
                    opacity: 0
                }
                ParallelAnimation {
                    id: inkAnimation
                    NumberAnimation { target: ink; property: "size"; from: 0; to: swatch.width * 2.9; duration: 300 }
                    NumberAnimation { target: ink; property: "opacity"; from: 1; to: 0; duration: 300 }
                }

                SymbolIcon {
                    objectName: "check"
                    anchors.centerIn: parent
                    code: 0xE5CA
                    font.weight: 900
                    visible: swatch.hex === settings.themeColor
                }

                MouseArea {
                    anchors.fill: parent
                    onPressed: (mouse) => {
                        ink.x = mouse.x - swatch.width * 1.45
                        ink.y = mouse.y - swatch.width * 1.45
                        inkAnimation.restart()
                    }
                    onClicked: settings.selectColor(swatch.modelData)
                }
            }
        }
    }
}
