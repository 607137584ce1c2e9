import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvella

// The one image view of every cover: the card's surface until the cover file is decoded (to fit
// within 1024 x 1024, aspect kept), then the cover fades in over it, filling the card and
// cropped where it overflows, clipped to the card's corners. The placeholder before the cover
// is transparent, so nothing is drawn for it: grids and strips make many of these at once.
Item {
    id: art

    // The cover image file; empty for none.
    property string file: ""
    property bool rounded: false
    readonly property bool ready: image.status === Image.Ready
    // The software scene graph cannot cut the image's corners (it draws no shader effects): the
    // card is square there, so that no corner of the image stands out of a rounded card.
    readonly property real radius: rounded && GraphicsInfo.api !== GraphicsInfo.Software ? 4 : 0

    // The card's elevation 1: a soft edge below it in the scheme's shadow colour.
    Rectangle {
        x: 0
        y: 1
        width: parent.width
        height: parent.height
        radius: art.radius
        color: Theme.withAlpha(Theme.shadow.a > 0 ? Theme.shadow : "black", 0.18)
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: art.radius
        color: Theme.surfaceContainerLow
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Image {
        id: image
        objectName: "coverImage"
        anchors.fill: parent
        source: art.file.length > 0 ? CoverArt.sizedImage(art.file) : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        clip: true
        // Tiles draw the 1024 decode at a fraction of its size: mipmaps keep it smooth.
        mipmap: true
        opacity: art.ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 350 } }
        // Corners are cut by a mask only where there are corners to cut.
        layer.enabled: art.radius > 0 && art.ready
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: image.width
                height: image.height
                radius: art.radius
            }
        }
    }

    // The card's edge above the image: 1 pixel of the on-surface colour at 10 % in dark mode.
    Rectangle {
        objectName: "coverBorder"
        anchors.fill: parent
        radius: art.radius
        color: "transparent"
        border.width: Theme.dark ? 1 : 0
        border.color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.1)
        Behavior on border.width { NumberAnimation { duration: 200 } }
    }
}
