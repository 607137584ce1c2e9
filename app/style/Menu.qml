import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material as M
import Sorvella

// Menus of the application theme: entries in the small body style at 13 pixels; a modal
// menu dims the window in both themes (the toolkit's own dims a dark window in pale grey).
M.Menu {
    font: Theme.font("bodySmall", 400, 13)
    delegate: MenuItem {}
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
