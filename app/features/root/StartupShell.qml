import QtQuick
import QtQuick.Controls
import Sorvella

// Runs the start-up sequence behind a full-screen busy indicator, then shows its child. The
// child is made, hidden and over several turns, while the catalogue loads, once the sequence
// knows the section it opens on; it shows once the sequence is done and all of it is made. A
// failed sequence shows what failed in place of the indicator, until the window is closed, and
// the child goes.
FocusScope {
    id: shell

    property Component child

    StartupSequence { id: sequence }

    FullScreenBusyIndicator {
        objectName: "startupBusyIndicator"
        anchors.fill: parent
        visible: !sequence.failed && !(sequence.done && app.status === Loader.Ready)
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
        id: app
        objectName: "startupChild"
        anchors.fill: parent
        active: sequence.prepared && !sequence.failed
        visible: sequence.done && status === Loader.Ready
        asynchronous: true
        focus: true
        sourceComponent: shell.child
    }
}
