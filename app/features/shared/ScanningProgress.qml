import QtQuick
import QtQuick.Controls
import Sorvella

// The progress of a running scan, read from the scanning state itself: a bar that fades in
// while scanning (indeterminate while the files are still being listed); a transparent bar
// that keeps its room otherwise.
ProgressBar {
    id: progress
    objectName: "scanningProgress"

    readonly property var scanState: scan.value
    readonly property bool scanning: scanState ? scanState.isScanning : false
    readonly property bool canceled: scanState ? scanState.scanCanceled : false
    readonly property real remaining: scanState ? scanState.scanRemaining : 0
    readonly property real total: scanState ? scanState.scanTotal : 0
    readonly property bool shown: scanning && !canceled

    from: 0
    to: 1
    value: shown ? 1 - remaining / Math.max(total, 1) : 0
    indeterminate: shown && total === 0
    opacity: shown ? 1 : 0

    Watch {
        id: scan
        provider: "scanningProvider"
    }

    Behavior on opacity {
        enabled: progress.shown
        NumberAnimation { duration: 300; easing.type: Easing.Linear }
    }
}
