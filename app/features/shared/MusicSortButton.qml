import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The sort button: a menu of the offered fields, the selected one marked with its direction.
ResponsiveIconButton {
    id: button

    // Field names (MusicSortField), the selected one and the direction ("asc" or "desc").
    property var fields: []
    property string selectedField
    property string sortMode: "asc"
    signal fieldSelected(string field)

    function titleCase(name) {
        const words = name.replace(/([A-Z])/g, " $1").split(" ").filter(w => w.length > 0)
        return words.map(w => w[0].toUpperCase() + w.slice(1)).join(" ")
    }

    code: 0xE164
    tooltip: "Sort"
    onClicked: menu.visible ? menu.close() : menu.open()

    Menu {
        id: menu
        objectName: "sortMenu"
        y: button.height
        Repeater {
            model: button.fields
            delegate: MenuItem {
                required property string modelData
                objectName: "sort_" + modelData
                text: button.titleCase(modelData)
                focusPolicy: Qt.NoFocus
                contentItem: RowLayout {
                    spacing: 12
                    Label {
                        textFormat: Text.PlainText
                        text: button.titleCase(modelData)
                        font: Theme.font("bodySmall", 400, 13)
                        color: Theme.onSurface
                        Layout.fillWidth: true
                    }
                    SymbolIcon {
                        objectName: "sortArrow"
                        size: 18
                        code: modelData === button.selectedField && button.sortMode === "desc" ? 0xE5D8 : 0xE5DB
                        color: modelData === button.selectedField ? Theme.onSurface : "transparent"
                    }
                }
                onTriggered: button.fieldSelected(modelData)
            }
        }
    }
}
