import QtQuick
import QtQuick.Controls
import Sorvella

// One indeterminate circular progress indicator, centred in all the room it is given.
Item {
    BusyIndicator {
        anchors.centerIn: parent
        running: parent.visible
    }
}
