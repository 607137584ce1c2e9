import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material as M
import Sorvella

// Menus of the application theme: entries in the small body style at 13 pixels; a modal
// menu dims the window in both themes (the toolkit's own dims a dark window in pale grey).
// A menu is as wide as its widest entry, up to the window's width, so no entry is cut short.
M.Menu {
    id: control
    font: Theme.font("bodySmall", 400, 13)

    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    readonly property real windowWidth: parent && parent.Window.window ? parent.Window.window.width : Infinity
    implicitWidth: Math.min(windowWidth - Math.max(0, leftMargin) - Math.max(0, rightMargin),
                            Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                     widestEntry + leftPadding + rightPadding))
    delegate: MenuItem {}
    background: RaisedSurface {
        implicitWidth: 200
        implicitHeight: control.Material.menuItemHeight
        radius: 3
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
