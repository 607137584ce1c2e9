import QtQuick
import Sorvella

// Runs the start-up sequence behind a full-screen busy indicator, then shows its child. A
// failed sequence keeps the indicator for good.
FocusScope {
    id: shell

    property Component child

    StartupSequence { id: sequence }

    FullScreenBusyIndicator {
        objectName: "startupBusyIndicator"
        anchors.fill: parent
        visible: !sequence.done
    }

    Loader {
        anchors.fill: parent
        active: sequence.done
        focus: true
        sourceComponent: shell.child
    }
}
