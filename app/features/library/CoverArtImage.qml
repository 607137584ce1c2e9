import QtQuick
import Sorvella

// The one image view of every cover: the transparent placeholder until the cover file is
// decoded (at most 1024 x 1024), then the cover fades in over it, cropped to fill the card.
Rectangle {
    id: art

    // The cover image file; empty for none.
    property string file: ""
    property bool rounded: false
    readonly property bool ready: image.status === Image.Ready

    radius: rounded ? 4 : 0
    color: Theme.surfaceContainerLow
    border.width: 0
    Behavior on color { ColorAnimation { duration: 200 } }

    Image {
        id: placeholder
        anchors.fill: parent
        source: "qrc:/Sorvella/resources/images/transparent_square.png"
        fillMode: Image.Stretch
        opacity: art.ready ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 50 } }
    }

    Image {
        id: image
        objectName: "coverImage"
        anchors.fill: parent
        source: art.file.length > 0 ? CoverArt.sizedImage(art.file) : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        clip: true
        opacity: art.ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 350 } }
    }

    // The card's edge above the image: 1 pixel of the on-surface colour at 10 % in dark mode.
    Rectangle {
        anchors.fill: parent
        radius: art.radius
        color: "transparent"
        border.width: Theme.dark ? 1 : 0
        border.color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.1)
        Behavior on border.width { NumberAnimation { duration: 200 } }
    }
}
