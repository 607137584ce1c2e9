import QtQuick
import QtQuick.Controls
import Sorvella

// The track-number cell of an album row: the number, turning into a play button under the
// pointer, and a pause button while this row's track plays.
Item {
    id: cell
    objectName: "hoverPlayButton"

    // This row's position in `trackIds`, the list a press plays, and this row's track.
    property int index: 0
    property var trackIds: []
    property var trackId
    property var trackNumber
    property bool onPrimary: false
    // Names the button for screen readers ("Play <title>").
    property string trackTitle

    readonly property bool live: rows.playing && rows.currentTrackId !== undefined
                                 && rows.currentTrackId === trackId
    readonly property bool hovered: hover.hovered

    implicitWidth: 32
    implicitHeight: 32

    TrackRowState { id: rows }
    HoverHandler { id: hover }

    Text {
        textFormat: Text.PlainText
        objectName: "trackNumber"
        anchors.centerIn: parent
        text: cell.trackNumber !== undefined && cell.trackNumber !== null ? String(cell.trackNumber) : "-"
        font: Theme.font("labelSmall", 300)
        color: cell.onPrimary ? Theme.onPrimaryContainer : Theme.onSurface
        opacity: cell.hovered || cell.live ? 0 : 0.6
    }
    AbstractButton {
        objectName: "hoverPlay"
        anchors.centerIn: parent
        focusPolicy: Qt.NoFocus
        opacity: cell.hovered || cell.live ? 1 : 0
        Accessible.name: (cell.live ? "Pause" : "Play") + (cell.trackTitle.length > 0 ? " " + cell.trackTitle : "")
        contentItem: SymbolIcon {
            code: cell.live ? 0xE034 : 0xE037
            filled: true
            size: 24
            color: Theme.primary
        }
        background: null
        onClicked: cell.live ? rows.pause() : rows.play(cell.trackIds, cell.index)
    }
}
