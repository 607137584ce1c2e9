import QtQuick
import QtQuick.Controls
import Sorvella

// One horizontally scrolling row of chips: "All", then one per edited track labelled with its
// track number ("-" without one).
ListView {
    id: selector
    objectName: "tagEditorTrackSelector"

    property TagEditorPageState editor

    // Scrolls the chip with this key to the start of the row at once (or as far as it goes);
    // returns the chip, or null when no chip has the key.
    function reveal(key) {
        const chips = editor ? editor.chips : []
        for (let i = 0; i < chips.length; ++i) {
            if (chips[i].key === key) {
                positionViewAtIndex(i, ListView.Beginning)
                return itemAtIndex(i)
            }
        }
        return null
    }

    orientation: ListView.Horizontal
    spacing: 8
    implicitHeight: 36
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: editor ? editor.chips : []

    header: Item {
        width: all.width + selector.spacing
        height: selector.height
        TrackSelectionButton {
            id: all
            objectName: "allTracksChip"
            anchors.verticalCenter: parent.verticalCenter
            text: "All"
            selected: selector.editor !== null && selector.editor.editAllTracks
            onClicked: selector.editor.toggleEditAllTracks()
        }
    }

    delegate: TrackSelectionButton {
        required property var modelData
        required property int index
        objectName: "trackChip" + index
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        text: modelData.label
        selected: modelData.selected
        chipKey: modelData.key
        onClicked: selector.editor.selectTrack(modelData.id)
    }
}
