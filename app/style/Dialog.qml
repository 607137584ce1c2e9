import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material as M
import Sorvella

// The backdrop of a modal dialog dims the window in both themes (the
// toolkit's own dims a dark window in pale grey). A title can name a file or a collection:
// the toolkit's title label is made plain text. The title strip draws no background of its own:
// a dialog that sets its own background gets it behind the title as well as the body.
M.Dialog {
    id: control

    Binding {
        target: control.header
        property: "textFormat"
        value: Text.PlainText
        when: control.header !== null && control.header.textFormat !== undefined
    }
    Binding {
        target: control.header ? control.header.background : null
        property: "visible"
        value: false
        when: control.header !== null && control.header.background !== undefined
              && control.header.background !== null
    }

    background: RaisedSurface {
        radius: 2
        color: control.Material.dialogColor
        elevation: control.Material.elevation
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
