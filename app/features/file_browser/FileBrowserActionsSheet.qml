import QtQuick
import QtQuick.Controls
import Sorvella

// The long-press actions of a file or folder: play, shuffle, or delete after a confirmation.
// Works through the state of the folder that holds the entry.
Column {
    id: actions
    objectName: "fileBrowserActions"

    property FileBrowserFolderState folder
    property string entryPath
    property bool entryIsFolder
    // The sheet is to close.
    signal done()

    width: parent ? parent.width : 400

    Repeater {
        model: [
            { label: "Play", icon: 0xE037 },
            { label: "Shuffle", icon: 0xE043 },
            { label: "Delete", icon: 0xE872 }
        ]
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            objectName: "fileBrowserAction_" + modelData.label
            width: actions.width
            height: 48
            focusPolicy: Qt.NoFocus
            Accessible.name: modelData.label
            contentItem: Row {
                spacing: 16
                leftPadding: 8
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    code: modelData.icon
                    size: 24
                }
                Label {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    color: Theme.onSurface
                    font: Theme.font("bodyLarge")
                }
            }
            onClicked: {
                if (index === 2) {
                    confirm.open()
                    return
                }
                actions.folder.play(actions.entryPath, actions.entryIsFolder, index === 1)
                actions.done()
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "fileBrowserDeleteDialog"
        property bool answered: false
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Delete Files? This can't be undone."
        background: Rectangle { radius: 6; color: Theme.surfaceContainerHigh }
        onAboutToShow: answered = false
        footer: DialogButtonBox {
            background: Item {}
            Button {
                objectName: "fileBrowserDeleteCancel"
                text: "Cancel"
                flat: true
                onClicked: { confirm.answered = true; confirm.close() }
            }
            Button {
                objectName: "fileBrowserDeleteOk"
                text: "OK"
                flat: true
                onClicked: {
                    confirm.answered = true
                    actions.folder.deleteEntry(actions.entryPath, actions.entryIsFolder)
                    confirm.close()
                }
            }
        }
        onClosed: actions.done()
    }
}
