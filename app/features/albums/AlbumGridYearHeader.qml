import QtQuick
import QtQuick.Controls
import Sorvella

// The year above a group of album tiles.
Item {
    id: header
    property var year: 0
    implicitHeight: label.implicitHeight + 8
    Label {
        id: label
        textFormat: Text.PlainText
        objectName: "yearHeader"
        x: 16
        width: parent.width - 32
        text: String(header.year)
        font: Theme.font("headlineSmall", 800)
        color: Theme.onSurface
    }
}
