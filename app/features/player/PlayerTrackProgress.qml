import QtQuick
import QtQuick.Layouts
import Sorvella

// The seek bar: elapsed time, a slider without thumb, and the duration. Dragging moves only the
// shown time; the player seeks once, when the drag (or tap) ends. The times keep the width of
// their digits' widest form (tabular figures), so the slider does not shift as they count.
RowLayout {
    id: progress
    objectName: "playerTrackProgress"

    spacing: 8
    // What the two times and their gaps take beside the slider.
    readonly property real timesWidth: positionText.width + durationText.width + 2 * spacing

    PlayerTrackProgressState { id: model }

    Text {
        id: positionText
        textFormat: Text.PlainText
        objectName: "positionText"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: model.positionText
        Layout.minimumWidth: positionTextFigures.advanceWidth
        TextMetrics {
            id: positionTextFigures
            font: Theme.font("labelSmall", 400)
            text: model.positionText.replace(/[0-9]/g, "0")
        }
        horizontalAlignment: Text.AlignRight
        font: Theme.font("labelSmall", 400)
        color: Theme.onSurface
    }
    MinimalSlider {
        id: slider
        objectName: "progressSlider"
        Accessible.name: "Seek"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: model.fraction
        onPressedChanged: pressed ? model.scrub(value) : model.release(value)
        onMoved: if (pressed) model.scrub(value)
    }
    Text {
        id: durationText
        textFormat: Text.PlainText
        objectName: "durationText"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: model.durationText
        Layout.minimumWidth: durationTextFigures.advanceWidth
        TextMetrics {
            id: durationTextFigures
            font: Theme.font("labelSmall", 400)
            text: model.durationText.replace(/[0-9]/g, "0")
        }
        horizontalAlignment: Text.AlignLeft
        font: Theme.font("labelSmall", 400)
        color: Theme.onSurface
    }
}
