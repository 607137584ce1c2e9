import QtQuick
import QtQuick.Controls
import Sorvella

// A slider without thumb or overlay: a pill, active colour up to the value, the surface tint
// at 50 % after it; the track rectangle shrunk by 6 on every side (8 pixels thick at 20).
// Thin tracks shrink by a third of their height from above and below instead, so a track of
// 12 still shows a 4-pixel pill rather than nothing.
Slider {
    id: slider

    property real trackHeight: 20

    focusPolicy: Qt.NoFocus
    padding: 0
    implicitHeight: trackHeight
    handle: Item {}

    readonly property real verticalInset: Math.min(6, trackHeight / 3)

    background: Item {
        objectName: "pillTrack"
        x: slider.leftPadding + 6
        y: slider.topPadding + (slider.availableHeight - slider.trackHeight) / 2 + slider.verticalInset
        width: Math.max(0, slider.availableWidth - 12)
        height: Math.max(0, slider.trackHeight - 2 * slider.verticalInset)

        Rectangle {
            objectName: "inactivePill"
            anchors.fill: parent
            radius: height / 2
            color: Theme.withAlpha(Theme.surfaceTint, slider.enabled ? 0.5 : 0.2)
        }
        Item {
            width: slider.position * parent.width
            height: parent.height
            clip: true
            Rectangle {
                objectName: "activePill"
                width: slider.position > 0 ? parent.parent.width : 0
                height: parent.height
                radius: height / 2
                color: slider.enabled ? Theme.primary : Theme.withAlpha(Theme.onSurface, 0.38)
            }
        }
    }
}
