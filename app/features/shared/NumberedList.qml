import QtQuick
import QtQuick.Layouts
import Sorvella

// Items with "1.", "2.", … (or "•") markers in a column as wide as the widest of them.
GridLayout {
    id: list

    // Texts or components of the items.
    property var items: []
    // "number" or "bullet".
    property string type: "number"

    columns: 2
    columnSpacing: 8
    rowSpacing: 4

    Repeater {
        model: list.items.length * 2
        delegate: Loader {
            required property int index
            readonly property int row: Math.floor(index / 2)
            readonly property bool marker: index % 2 === 0
            Layout.fillWidth: !marker
            Layout.alignment: Qt.AlignTop
            sourceComponent: marker ? markerText : itemView
            property var entry: list.items[row]

            Component {
                id: markerText
                Text {
                    textFormat: Text.PlainText
                    objectName: "marker"
                    text: list.type === "number" ? (row + 1) + "." : "•"
                    font: Theme.font("bodyMedium")
                    color: Theme.onSurface
                }
            }
            Component {
                id: itemView
                Loader {
                    sourceComponent: typeof entry === "string" ? plain : entry
                    Component {
                        id: plain
                        Text {
                            textFormat: Text.PlainText
                            text: entry
                            wrapMode: Text.WordWrap
                            font: Theme.font("bodyMedium")
                            color: Theme.onSurface
                        }
                    }
                }
            }
        }
    }
}
