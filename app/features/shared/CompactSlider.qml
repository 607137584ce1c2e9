import QtQuick
import QtQuick.Controls
import Sorvella

// A slider with a plain track of the given height and a round thumb of the given radius
// (none at 0), without an overlay.
Slider {
    id: slider

    property real thumbRadius: 6
    property real trackHeight: 4

    focusPolicy: Qt.NoFocus
    padding: 0
    implicitHeight: Math.max(2 * thumbRadius, trackHeight) + 8

    background: Item {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: slider.trackHeight
        Rectangle {
            anchors.fill: parent
            color: Theme.withAlpha(Theme.primary, 0.24)
        }
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            color: Theme.primary
        }
    }

    handle: Rectangle {
        visible: slider.thumbRadius > 0
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: 2 * slider.thumbRadius
        height: width
        radius: slider.thumbRadius
        color: Theme.primary
    }
}
