import QtQuick
import Sorvella

// A short track list: the first ten tracks of the section's order as track rows, or its
// message when there are none.
Item {
    id: body

    property string section

    readonly property alias tracksModel: tracks
    readonly property bool showsMessage: tracks.trackIds.length === 0

    implicitHeight: showsMessage ? message.implicitHeight : rows.implicitHeight + 16

    HomeTracksSectionModel {
        id: tracks
        section: body.section
    }

    HomeScreenNoContentView {
        id: message
        width: body.width
        visible: body.showsMessage
        text: "Your tracks will appear here."
    }

    Column {
        id: rows
        visible: !body.showsMessage
        width: body.width
        Repeater {
            model: tracks.trackIds
            delegate: TrackTile {
                required property var modelData
                width: rows.width
                trackId: modelData
            }
        }
    }
}
