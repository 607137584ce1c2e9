import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// "Library Sync": copies a library from the companion sync app. The host, "Prepare" to compare
// the companion's files with the local ones, then "Sync"; "Cancel" while either runs.
Page {
    id: page
    objectName: "librarySyncScreen"
    title: "Library Sync"
    background: Rectangle { color: Theme.surface }

    LibrarySyncScreenState { id: sync }
    AddMusicInstructions { id: links }

    header: ToolBar {
        implicitHeight: 56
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
        BusyIndicator {
            objectName: "librarySyncBusy"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            visible: sync.busy
            running: sync.busy
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 12

            ErrorMessageBox {
                objectName: "librarySyncError"
                Layout.fillWidth: true
                message: sync.errorMessage
            }

            Label {
                text: "Sync Host"
                font: Theme.font("titleMedium", 500)
                color: Theme.onSurface
            }
            TextField {
                objectName: "librarySyncHost"
                Layout.fillWidth: true
                placeholderText: "Host"
                Accessible.name: "Host"
                text: sync.host
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhUrlCharactersOnly
                onTextEdited: sync.setHost(text)
            }

            GridLayout {
                objectName: "librarySyncCounts"
                columns: 2
                columnSpacing: 24
                rowSpacing: 4
                Repeater {
                    model: [
                        { label: "local files", value: sync.localFiles },
                        { label: "remote files", value: sync.remoteFiles },
                        { label: "to delete", value: sync.toDelete },
                        { label: "to sync", value: sync.toSync }
                    ]
                    delegate: Label {
                        textFormat: Text.PlainText
                        required property var modelData
                        required property int index
                        Layout.row: index
                        Layout.column: 0
                        text: modelData.label
                        color: Theme.onSurface
                    }
                }
                Repeater {
                    model: [sync.localFiles, sync.remoteFiles, sync.toDelete, sync.toSync]
                    delegate: Label {
                        textFormat: Text.PlainText
                        required property string modelData
                        required property int index
                        objectName: "librarySyncCount" + index
                        Layout.row: index
                        Layout.column: 1
                        text: modelData
                        font.bold: true
                        color: Theme.onSurface
                    }
                }
            }

            RowLayout {
                spacing: 8
                Button {
                    objectName: "librarySyncPrepare"
                    text: "Prepare"
                    focusPolicy: Qt.NoFocus
                    enabled: sync.prepareEnabled
                    onClicked: sync.prepare()
                }
                Button {
                    objectName: "librarySyncSync"
                    text: "Sync"
                    focusPolicy: Qt.NoFocus
                    highlighted: true
                    visible: !sync.busy
                    enabled: sync.syncEnabled
                    onClicked: sync.sync()
                }
                Button {
                    objectName: "librarySyncCancel"
                    text: "Cancel"
                    focusPolicy: Qt.NoFocus
                    visible: sync.busy
                    onClicked: sync.cancel()
                }
            }

            Button {
                objectName: "librarySyncGetApp"
                text: "Get the SorvellaSync app."
                flat: true
                focusPolicy: Qt.NoFocus
                onClicked: links.openSyncAppPage()
            }
            Button {
                objectName: "librarySyncHowTo"
                text: "How do I sync?"
                flat: true
                focusPolicy: Qt.NoFocus
                onClicked: Shell.pushView(Qt.resolvedUrl("../library/IosAddMusicInstructionsView.qml").toString())
            }
        }
    }
}
