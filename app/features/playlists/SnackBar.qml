import QtQuick
import QtQuick.Controls
import Sorvella

// A short message at the bottom of the page that goes away by itself after four seconds.
Popup {
    id: bar
    objectName: "snackBar"

    property string text

    function show(message) {
        text = message
        open()
        hide.restart()
    }

    parent: Overlay.overlay
    x: (parent ? (parent.width - width) / 2 : 0)
    y: (parent ? parent.height - height - 24 : 0)
    width: Math.min(parent ? parent.width - 32 : 400, Math.max(label.implicitWidth + 32, 320))
    padding: 14
    closePolicy: Popup.CloseOnEscape
    modal: false
    focus: false
    background: Rectangle { radius: 4; color: Theme.inverseSurface }
    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        objectName: "snackBarText"
        text: bar.text
        wrapMode: Text.Wrap
        color: Theme.inverseOnSurface
        font: Theme.font("bodyMedium")
    }

    Timer {
        id: hide
        interval: 4000
        onTriggered: bar.close()
    }
}
