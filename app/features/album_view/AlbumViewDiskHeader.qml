import QtQuick
import Sorvella

// The heading of one disc's tracks.
Item {
    id: heading
    objectName: "albumViewDiskHeader"

    property var discNumber: 0
    signal pressed()

    implicitHeight: label.implicitHeight + 16 + 8

    // Not a control: a press here clears the selection as elsewhere on the page.
    MouseArea {
        anchors.fill: parent
        onClicked: heading.pressed()
    }
    Text {
        id: label
        textFormat: Text.PlainText
        x: 16
        y: 16
        text: String(heading.discNumber)
        font: Theme.font("titleSmall", 600)
        color: Theme.onSurface
    }
}
