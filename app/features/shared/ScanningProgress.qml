import QtQuick
import QtQuick.Controls
import Sorvella

// The progress of a running scan: a bar that fades in while scanning (indeterminate while the
// files are still being listed); a transparent bar that keeps its room otherwise.
ProgressBar {
    id: progress
    objectName: "scanningProgress"

    property bool scanning: false
    property bool canceled: false
    property int remaining: 0
    property int total: 0
    readonly property bool shown: scanning && !canceled

    from: 0
    to: 1
    value: shown ? 1 - remaining / Math.max(total, 1) : 0
    indeterminate: shown && total === 0
    opacity: shown ? 1 : 0

    Behavior on opacity {
        enabled: progress.shown
        NumberAnimation { duration: 300; easing.type: Easing.Linear }
    }
}
