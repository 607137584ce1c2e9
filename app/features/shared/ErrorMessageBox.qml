import QtQuick
import QtQuick.Controls
import Sorvella

// An error text centred on a box of the theme's error colour; nothing at all while the message
// is empty or blank.
Rectangle {
    id: box

    property string message

    visible: message.trim().length > 0
    implicitHeight: visible ? text.implicitHeight + 16 : 0
    radius: 4
    color: Theme.error

    Label {
        id: text
        textFormat: Text.PlainText
        objectName: "errorMessageText"
        anchors.centerIn: parent
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: box.message
        color: Theme.onError
    }
}
