import QtQuick
import QtQuick.Controls
import Sorvella

// One sentence for the user about something that could not be done, with OK to close it.
Dialog {
    id: dialog
    objectName: "noticeDialog"

    property string text: ""

    modal: true
    anchors.centerIn: Overlay.overlay
    padding: 24
    background: Rectangle { radius: 6; color: Theme.surfaceContainerHigh }

    contentItem: Text {
        textFormat: Text.PlainText
        objectName: "noticeText"
        text: dialog.text
        width: Math.min(implicitWidth, 480)
        wrapMode: Text.Wrap
        font: Theme.font("bodyMedium")
        color: Theme.onSurface
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    footer: DialogButtonBox {
        background: Item {}
        Button {
            text: "OK"
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
