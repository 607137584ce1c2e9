import QtQuick
import Sorvella

// A message centred in its room, read out by screen readers as it shows.
Item {
    property string message

    Accessible.role: Accessible.StaticText
    Accessible.name: message

    Text {
        textFormat: Text.PlainText
        anchors.fill: parent
        anchors.margins: 32
        text: parent.message
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: Theme.font("titleMedium", 400)
        color: Theme.onSurface
    }
}
