import QtQuick
import QtQuick.Controls
import Sorvella

// A slider without thumb or overlay: a pill, active colour up to the value, the surface tint
// at 50 % after it; the track rectangle shrunk by 6 on every side (8 pixels thick at 20).
Slider {
    id: slider

    property real trackHeight: 20

    focusPolicy: Qt.NoFocus
    padding: 0
    implicitHeight: trackHeight
    handle: Item {}

    background: Item {
        x: slider.leftPadding + 6
        y: slider.topPadding + (slider.availableHeight - slider.trackHeight) / 2 + 6
        width: Math.max(0, slider.availableWidth - 12)
        height: Math.max(0, slider.trackHeight - 12)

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
