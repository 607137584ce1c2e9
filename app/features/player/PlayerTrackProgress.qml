import QtQuick
import QtQuick.Layouts
import Sorvella

// The seek bar: elapsed time, a slider without thumb, and the duration. Dragging moves only the
// shown time; the player seeks once, when the drag (or tap) ends.
RowLayout {
    id: progress
    objectName: "playerTrackProgress"

    spacing: 8

    PlayerTrackProgressState { id: model }

    Text {
        objectName: "positionText"
        text: model.positionText
        horizontalAlignment: Text.AlignRight
        font: Theme.font("labelSmall", 400)
        color: Theme.onSurface
    }
    MinimalSlider {
        id: slider
        objectName: "progressSlider"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: model.fraction
        onPressedChanged: pressed ? model.scrub(value) : model.release(value)
        onMoved: if (pressed) model.scrub(value)
    }
    Text {
        objectName: "durationText"
        text: model.durationText
        horizontalAlignment: Text.AlignLeft
        font: Theme.font("labelSmall", 400)
        color: Theme.onSurface
    }
}
