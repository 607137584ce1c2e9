import QtQuick
import QtQuick.Controls
import Sorvella

// An image of a library folder, centred, under its file name.
Page {
    id: page
    objectName: "fileBrowserImage"

    property string path

    title: path.substring(path.lastIndexOf("/") + 1)
    background: Rectangle { color: Theme.surface }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            AppBarBackButton { navigator: page.StackView.view }
            Label {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: page.title
                font: Theme.font("titleLarge", 600, 24)
                color: Theme.onSurface
            }
        }
    }

    Image {
        objectName: "fileBrowserImageContent"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width)
        height: Math.min(implicitHeight, parent.height)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        source: page.path.length > 0 ? "file://" + page.path : ""
    }
}
