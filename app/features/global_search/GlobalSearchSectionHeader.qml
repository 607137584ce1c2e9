import QtQuick
import Sorvella

// A section's title over a bottom border, 16 pixels in from both sides.
Item {
    id: header
    property string title

    width: parent ? parent.width : 0
    height: visible ? label.height : 0

    Text {
        id: label
        textFormat: Text.PlainText
        x: 16
        width: header.width - 32
        text: header.title
        font: Theme.font("titleMedium", 600)
        lineHeight: 2
        color: Theme.onSurface
        verticalAlignment: Text.AlignVCenter
    }
    Rectangle {
        x: 16
        width: header.width - 32
        anchors.bottom: label.bottom
        height: 1
        color: Theme.surfaceContainerHighest
    }
}
