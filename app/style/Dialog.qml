import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material as M
import Sorvella

// The backdrop of a modal dialog dims the window in both themes (the
// toolkit's own dims a dark window in pale grey). A title can name a file or a collection:
// the toolkit's title label is made plain text.
M.Dialog {
    id: control

    Binding {
        target: control.header
        property: "textFormat"
        value: Text.PlainText
        when: control.header !== null && control.header.textFormat !== undefined
    }

    T.Overlay.modal: Rectangle {
        objectName: "modalBackdrop"
        color: Theme.withAlpha("black", 0.54)
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    T.Overlay.modeless: Rectangle {
        color: Theme.withAlpha("black", 0.54)
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
}
