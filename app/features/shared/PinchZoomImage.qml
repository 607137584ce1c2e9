import QtQuick
import Sorvella

// An image that covers its room; pinch and wheel zoom, and a double tap zooms by 2 about the
// tapped point, or back to the natural size.
Item {
    id: zoom

    property alias source: image.source
    property alias fillMode: image.fillMode
    readonly property alias status: image.status
    property point tapPoint: Qt.point(0, 0)
    readonly property bool identity: image.scale === 1 && image.x === 0 && image.y === 0

    clip: true

    Image {
        id: image
        objectName: "zoomImage"
        width: zoom.width
        height: zoom.height
        fillMode: Image.PreserveAspectCrop
        transformOrigin: Item.TopLeft
        asynchronous: true
        // Zoomed in, the picture is drawn from its full decode; smoothing keeps it sharp.
        smooth: true
        mipmap: true
    }

    PinchHandler {
        target: image
        minimumScale: 0.1
        maximumScale: 10
    }

    TapHandler {
        onDoubleTapped: (eventPoint) => {
            if (zoom.identity) {
                zoom.tapPoint = eventPoint.position
                image.scale = 2
                image.x = -zoom.tapPoint.x
                image.y = -zoom.tapPoint.y
            } else {
                image.scale = 1
                image.x = 0
                image.y = 0
            }
        }
    }
}
