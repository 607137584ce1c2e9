import QtQuick
import QtQuick.Controls
import Sorvella

// A modal sheet from the bottom, corners rounded to 4, holding the page its component makes.
Popup {
    id: sheet
    objectName: "appBottomSheet"

    property Component page

    modal: true
    parent: Overlay.overlay
    width: parent ? parent.width : 400
    y: parent ? parent.height - height : 0
    padding: 0
    background: Rectangle { radius: 4; color: Theme.surfaceContainerLow }
    contentItem: Loader { sourceComponent: sheet.page }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 200 }
    }
}
