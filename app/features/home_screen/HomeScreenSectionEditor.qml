import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// "Home Screen Sections": every home section in its configured order, each switched on or off
// and dragged by its handle into another place; every change is stored at once.
Page {
    id: page
    objectName: "homeScreenSectionEditor"
    title: "Home Screen Sections"
    background: Rectangle { color: Theme.surface }

    readonly property alias editorModel: editor

    HomeScreenSectionEditorModel { id: editor }

    header: TitledAppBar {
        title: page.title
        navigator: page.StackView.view
    }

    ReorderableList {
        objectName: "homeSectionRows"
        anchors.fill: parent
        sourceModel: editor
        rowHeight: 64
        onMoved: (oldIndex, newIndex) => editor.move(oldIndex, newIndex)
        rowContent: RowLayout {
            property var row
            spacing: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row ? row.title : ""
                    // The row's switch carries this name.
                    Accessible.ignored: true
                    elide: Text.ElideRight
                    font: Theme.font("bodyLarge")
                    color: Theme.onSurface
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row ? row.description : ""
                    elide: Text.ElideRight
                    font: Theme.font("bodyMedium")
                    color: Theme.onSurfaceVariant
                }
            }
            Switch {
                objectName: "homeSectionSwitch"
                focusPolicy: Qt.NoFocus
                checked: row ? row.enabled : false
                Accessible.name: row ? row.title : ""
                onToggled: editor.toggleSection(row.name, checked)
            }
        }
    }
}
