import QtQuick
import QtQuick.Controls
import Sorvella

// Runs the start-up sequence behind a full-screen busy indicator, then shows its child. A
// failed sequence shows what failed in place of the indicator, until the window is closed.
FocusScope {
    id: shell

    property Component child

    StartupSequence { id: sequence }

    FullScreenBusyIndicator {
        objectName: "startupBusyIndicator"
        anchors.fill: parent
        visible: !sequence.done && !sequence.failed
    }

    Label {
        textFormat: Text.PlainText
        objectName: "startupFailureMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        visible: sequence.failed
        text: sequence.errorMessage
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.error
        font: Theme.font("bodyLarge")
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    Loader {
        anchors.fill: parent
        active: sequence.done
        focus: true
        sourceComponent: shell.child
    }
}
