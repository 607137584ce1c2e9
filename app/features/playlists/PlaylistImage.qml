import QtQuick
import Sorvella

// A collection's own picture, or the grid of its album covers when it has none.
Item {
    id: root
    objectName: "playlistImage"

    property var playlistId: -1
    readonly property bool hasImage: imageState.hasImage

    PlaylistImageState {
        id: imageState
        playlistId: root.playlistId
    }

    Image {
        objectName: "playlistOwnImage"
        anchors.fill: parent
        visible: imageState.hasImage
        source: imageState.image
        sourceSize.width: Math.max(64, width)
        sourceSize.height: Math.max(64, height)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        clip: true
    }

    PlaylistPreviewGrid {
        anchors.fill: parent
        visible: !imageState.hasImage
        cells: imageState.cells
    }
}
