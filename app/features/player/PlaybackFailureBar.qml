import QtQuick
import QtQuick.Controls
import Sorvella

// The snack bar that says which track could not be played and why, at the bottom of the
// window, for some seconds or until its close button is pressed.
Rectangle {
    id: snack
    objectName: "playbackFailureBar"

    PlaybackFailureState { id: failure }

    visible: failure.shown
    width: Math.min(parent ? parent.width - 32 : 560, 560)
    height: row.implicitHeight + 16
    radius: 4
    color: Theme.inverseSurface

    Accessible.role: Accessible.AlertMessage
    Accessible.name: failure.message

    Timer {
        interval: 10000
        running: failure.shown
        onTriggered: failure.dismiss()
    }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        spacing: 8
        Label {
            textFormat: Text.PlainText
            objectName: "playbackFailureMessage"
            anchors.verticalCenter: parent.verticalCenter
            width: snack.width - 16 - closeButton.width - 16
            text: failure.message
            color: Theme.inverseOnSurface
            font: Theme.font("bodyMedium")
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideMiddle
        }
        CompactIconButton {
            id: closeButton
            anchors.verticalCenter: parent.verticalCenter
            code: 0xE5CD
            iconColor: Theme.inverseOnSurface
            ToolTip.text: "Close"
            Accessible.name: "Close"
            onClicked: failure.dismiss()
        }
    }
}
