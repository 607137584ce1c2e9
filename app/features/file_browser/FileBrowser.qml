import QtQuick
import QtQuick.Controls
import Sorvella

// One folder of the file browser: its folders, audio files and images, with a filter by name.
// A tap opens a folder or an image, or plays from an audio file; a long press offers the
// actions sheet.
Page {
    id: page
    objectName: "fileBrowser"

    property string path

    title: folderState.title
    background: Rectangle { color: Theme.surface }

    FileBrowserFolderState { id: folderState; path: page.path }

    function openEntry(row, entryPath) {
        const action = folderState.tap(row)
        if (action === "image")
            Shell.pushView(Qt.resolvedUrl("FileBrowserImageView.qml").toString(), { path: entryPath })
        else if (action === "folder")
            Shell.pushView(Qt.resolvedUrl("FileBrowser.qml").toString(), { path: entryPath })
    }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        implicitHeight: titleLabel.implicitHeight + 24 + 40 + 8
        Row {
            x: back.visible ? 4 : 16
            y: 12
            spacing: 4
            AppBarBackButton {
                id: back
                anchors.verticalCenter: parent.verticalCenter
                navigator: page.StackView.view
            }
            Label {
                id: titleLabel
                textFormat: Text.PlainText
                objectName: "fileBrowserTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: page.title
                font: Theme.font("titleLarge", 600, 24)
                color: Theme.onSurface
            }
        }
        SliverFilterField {
            id: filterField
            objectName: "fileBrowserFilter"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 40 + 16
            onChanged: text => folderState.updateFilter(text)
        }
    }

    FullScreenBusyIndicator {
        anchors.fill: parent
        visible: !folderState.ready
    }

    ListView {
        id: list
        objectName: "fileBrowserList"
        anchors.fill: parent
        visible: folderState.ready
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: folderState.entries
        ScrollBar.vertical: ScrollBar {}

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string path
            required property string name
            required property bool isFolder
            objectName: "fileBrowserRow"
            width: list.width
            height: 40
            focusPolicy: Qt.NoFocus
            leftPadding: 16
            Accessible.name: name
            contentItem: Row {
                spacing: 16
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    code: row.isFolder ? 0xE2C7 : 0xEB82
                    size: 20
                }
                Label {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    color: Theme.onSurface
                    font: Theme.font("bodyMedium")
                    elide: Text.ElideRight
                    width: row.width - 16 - 20 - 16 - 16
                }
            }
            onClicked: page.openEntry(index, path)
            onPressAndHold: {
                sheet.entryPath = path
                sheet.entryIsFolder = isFolder
                sheet.open()
            }
            TrackDivider {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: row.index < list.count - 1
            }
        }
    }

    AppBottomSheet {
        id: sheet
        objectName: "fileBrowserSheet"
        property string entryPath
        property bool entryIsFolder
        page: Component {
            FileBrowserActionsSheet {
                folder: folderState
                entryPath: sheet.entryPath
                entryIsFolder: sheet.entryIsFolder
                onDone: sheet.close()
            }
        }
    }
}
