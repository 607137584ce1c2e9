import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material as M
import Sorvella

// "Delete Collection?": `finished` gives "ok" or "cancel", or nothing when the dialog is
// dismissed without a button (Escape, a tap outside).
Dialog {
    id: dialog
    objectName: "confirmDialog"

    property var lines: []
    property bool answered: false
    signal finished(var result)

    title: "Delete Collection?"
    modal: true
    anchors.centerIn: Overlay.overlay
    background: Rectangle { radius: 6; color: Theme.surfaceContainerHigh }

    contentItem: Flickable {
        implicitWidth: column.implicitWidth
        implicitHeight: Math.min(column.implicitHeight, 400)
        contentHeight: column.implicitHeight
        clip: true
        ColumnLayout {
            id: column
            Repeater {
                model: dialog.lines
                delegate: Text {
                    textFormat: Text.PlainText
                    required property string modelData
                    objectName: "confirmLine"
                    text: modelData
                    color: Theme.onSurface
                    font: Theme.font("bodyMedium")
                    // What the answer does ("Their audio files will be deleted from disk."):
                    // read out with the dialog, not only drawn.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    footer: DialogButtonBox {
        background: Item {}
        Button {
            objectName: "confirmCancel"
            text: "Cancel"
            flat: true
            onClicked: { dialog.answered = true; dialog.finished("cancel"); dialog.close() }
        }
        Button {
            objectName: "confirmDelete"
            text: "Delete"
            highlighted: true
            M.Material.accent: Theme.error
            onClicked: { dialog.answered = true; dialog.finished("ok"); dialog.close() }
        }
    }

    onClosed: if (!answered) finished(undefined)
}
