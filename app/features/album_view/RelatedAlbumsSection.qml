import QtQuick
import Sorvella

// The other albums of the album's artists as tiles: at most 180 wide, or two columns when narrow.
Flow {
    id: section
    objectName: "relatedAlbumsSection"

    property var albums: []
    property bool narrow: false

    readonly property int columns: narrow ? 2 : Math.max(1, Math.ceil((width + spacing) / (180 + spacing)))
    readonly property real tileWidth: Math.max(0, (width - (columns - 1) * spacing) / columns)

    spacing: 16
    Repeater {
        model: section.albums
        delegate: AlbumTile {
            required property var modelData
            album: modelData
            width: section.tileWidth
            height: section.tileWidth / 0.75
        }
    }
}
