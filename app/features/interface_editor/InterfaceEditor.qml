import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// "Interface Sections": the root sections of the navigation, dragged by their handles into the
// order the rail, the bottom bar, the "More" page and the "Go" menu follow; "Reset" returns to
// the default order.
Page {
    id: page
    objectName: "interfaceEditor"
    title: "Interface Sections"
    background: Rectangle { color: Theme.surface }

    readonly property alias editorModel: editor

    InterfaceEditorModel { id: editor }

    header: TitledAppBar {
        title: page.title
        navigator: page.StackView.view
        Button {
            objectName: "resetInterfaceSections"
            text: "Reset"
            flat: true
            focusPolicy: Qt.NoFocus
            Accessible.name: text
            onClicked: editor.reset()
        }
    }

    ReorderableList {
        objectName: "interfaceSectionRows"
        anchors.fill: parent
        sourceModel: editor
        nameRole: "label"
        rowHeight: 48
        onMoved: (oldIndex, newIndex) => editor.move(oldIndex, newIndex)
        rowContent: Label {
            textFormat: Text.PlainText
            property var row
            text: row ? row.label : ""
            elide: Text.ElideRight
            font: Theme.font("bodyLarge")
            color: Theme.onSurface
        }
    }
}
