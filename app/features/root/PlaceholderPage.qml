import QtQuick
import QtQuick.Controls
import Sorvella

// A section whose own screen is not there yet: its title, and nothing else.
Page {
    id: page
    objectName: "placeholderPage"
    background: Rectangle { color: Theme.surface }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        Label {
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            font: Theme.font("titleLarge", 600, 24)
            color: Theme.onSurface
        }
    }
}
