import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// One compact row per library folder: its path and a delete button.
Column {
    id: list
    objectName: "libraryLocationList"

    // {id, path} per folder, in row order.
    property var locations: []
    signal deleteLocation(var id)

    Repeater {
        model: list.locations
        delegate: RowLayout {
            required property var modelData
            objectName: "locationRow"
            width: list.width
            spacing: 0
            Label {
                textFormat: Text.PlainText
                objectName: "locationPath"
                text: modelData.path
                font: Theme.font("bodyMedium", 400)
                color: Theme.onSurface
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            AbstractButton {
                objectName: "deleteLocationButton"
                focusPolicy: Qt.NoFocus
                Accessible.name: "Remove " + modelData.path
                padding: 4
                contentItem: SymbolIcon {
                    code: 0xE92E
                    filled: true
                    size: 20
                    color: Theme.withAlpha(Theme.onSurface, 0.25)
                }
                onClicked: list.deleteLocation(modelData.id)
            }
        }
    }
}
