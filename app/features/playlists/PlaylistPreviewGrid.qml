import QtQuick
import Sorvella

// Four square cells, two to a row: the covers of the collection's first albums, repeated when
// it has fewer than four; flat cells when it has no track.
Grid {
    id: grid
    objectName: "playlistPreviewGrid"

    // Four track media, or none.
    property var cells: []
    readonly property real cell: Math.min(width, height) / 2

    columns: 2
    Repeater {
        model: 4
        delegate: Item {
            required property int index
            width: grid.cell
            height: grid.cell
            TrackCoverArt {
                anchors.fill: parent
                visible: grid.cells.length > 0
                media: grid.cells.length > 0 ? grid.cells[index] : undefined
            }
            EmptyCell {
                anchors.fill: parent
                visible: grid.cells.length === 0
            }
        }
    }
}
