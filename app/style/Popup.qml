import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material as M
import Sorvella

// The backdrop of a modal popup dims the window in both themes (the
// toolkit's own dims a dark window in pale grey).
M.Popup {
    id: control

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
