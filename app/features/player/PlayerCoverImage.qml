import QtQuick
import Sorvella

// The current track's cover as the player shows it: the image file of its media item, or a
// music-note placeholder on the surface container when the track has none.
Rectangle {
    id: cover

    property url source
    property bool rounded: false

    radius: rounded ? 8 : 0
    color: Theme.surfaceContainerHigh
    clip: true

    Image {
        id: image
        anchors.fill: parent
        source: cover.source
        visible: status === Image.Ready
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: 1024
        sourceSize.height: 1024
    }
    SymbolIcon {
        anchors.centerIn: parent
        visible: !image.visible
        code: 0xE405
        size: Math.max(16, Math.min(cover.width, cover.height) / 3)
        color: Theme.onSurfaceVariant
    }
}
