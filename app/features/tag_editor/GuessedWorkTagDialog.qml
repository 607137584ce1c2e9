import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// "Apply Work?": the guessed works of the current tracks, each editable, written on "OK".
Dialog {
    id: dialog
    objectName: "guessedWorkTagDialog"

    // One {indexes, prefix} per group, as guessed.
    property var guesses: []
    // The working copy the fields edit.
    property var edited: []

    signal apply(var guesses)

    title: "Apply Work?"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (parent ? parent.width : 520) - 48)
    Component.onCompleted: edited = guesses.map(g => ({ indexes: g.indexes, prefix: g.prefix }))

    contentItem: ScrollView {
        implicitHeight: Math.min(content.implicitHeight, 420)
        contentWidth: availableWidth
        ColumnLayout {
            id: content
            width: parent.width
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: "Apply these guessed work tags to all tracks?"
                wrapMode: Text.Wrap
            }
            Repeater {
                model: dialog.guesses
                delegate: ColumnLayout {
                    id: group
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 4
                    Label { textFormat: Text.PlainText; text: "Tracks " + group.modelData.indexes.join(",") }
                    Label {
                        text: "Work Tag"
                        font: Theme.font("labelSmall", 500)
                        color: Theme.onSurfaceVariant
                    }
                    TextField {
                        objectName: "workTag" + group.index
                        Layout.fillWidth: true
                        placeholderText: "Work Tag"
                        Accessible.name: "Work Tag"
                        text: group.modelData.prefix
                        selectByMouse: true
                        onTextEdited: dialog.edited[group.index].prefix = text
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "guessCancel"
            text: "Cancel"
            Accessible.name: text
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "guessOk"
            text: "OK"
            Accessible.name: text
            flat: true
            // The page closes the dialog once the writes are queued.
            onClicked: dialog.apply(dialog.edited)
        }
    }
}
