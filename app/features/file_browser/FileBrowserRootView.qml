import QtQuick
import QtQuick.Controls
import Sorvella

// The first page of the "files" section: with exactly one library folder, that folder's own
// page; otherwise a list of the library folders, each opening its folder page.
Item {
    id: root
    objectName: "fileBrowserRootView"

    FileBrowserRootsState { id: roots }

    FullScreenBusyIndicator {
        anchors.fill: parent
        visible: !roots.ready
    }

    Loader {
        anchors.fill: parent
        active: roots.ready && roots.roots.length === 1
        sourceComponent: FileBrowser { path: roots.roots[0] }
    }

    Page {
        objectName: "fileBrowserRoots"
        anchors.fill: parent
        visible: roots.ready && roots.roots.length !== 1
        title: "Files"
        background: Rectangle { color: Theme.surface }
        header: ToolBar {
            background: Rectangle { color: Theme.surface }
            Label {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Files"
                font: Theme.font("titleLarge", 600, 24)
                color: Theme.onSurface
            }
        }
        ListView {
            id: list
            anchors.fill: parent
            clip: true
            model: roots.ready ? roots.roots : []
            delegate: ItemDelegate {
                required property string modelData
                objectName: "fileBrowserRootRow"
                width: list.width
                focusPolicy: Qt.NoFocus
                Accessible.name: modelData
                contentItem: Row {
                    spacing: 16
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        code: 0xE2C7
                        size: 20
                    }
                    Label {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        color: Theme.onSurface
                    }
                }
                onClicked: Shell.pushView(Qt.resolvedUrl("FileBrowser.qml").toString(), { path: modelData })
            }
        }
    }
}
