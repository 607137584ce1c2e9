import QtQuick
import Sorvella

// The volume slider: the player's volume, except while it is dragged, when it follows the
// pointer; every change goes to the player at once.
MinimalSlider {
    id: slider
    objectName: "playerVolumeControl"
    Accessible.name: "Volume"

    from: 0
    to: 1
    value: volume.value
    onPressedChanged: pressed ? volume.dragStarted() : volume.dragEnded()
    onMoved: volume.change(value)

    PlayerVolumeState { id: volume }
}
