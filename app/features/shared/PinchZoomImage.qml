import QtQuick
import Sorvella

// An image that covers its room, zoomed and panned by hand: pinch or the wheel zooms about the
// fingers or the pointer, a drag pans while zoomed, and a double tap zooms by 2 about the tapped
// point, or back to the natural size. A single click is told (`tapped`) only once the double-click
// interval has passed without a second one, so the start of a double click never counts as one.
Item {
    id: zoom

    property alias source: image.source
    property alias fillMode: image.fillMode
    property alias sourceSize: image.sourceSize
    readonly property alias status: image.status
    property point tapPoint: Qt.point(0, 0)
    readonly property bool identity: image.scale === 1 && image.x === 0 && image.y === 0
    readonly property real zoomScale: image.scale
    readonly property real minimumScale: 1
    readonly property real maximumScale: 8
    signal tapped()

    clip: true

    // Zooms to the scale `factor` keeping the point `p` (in this item) where it is on the screen; the
    // picture never moves off an edge it covers.
    function zoomAbout(p, factor) {
        const s = Math.max(minimumScale, Math.min(maximumScale, factor))
        const ix = (p.x - image.x) / image.scale, iy = (p.y - image.y) / image.scale
        image.scale = s
        moveTo(p.x - ix * s, p.y - iy * s)
    }
    function moveTo(x, y) {
        image.x = Math.max(width - width * image.scale, Math.min(0, x))
        image.y = Math.max(height - height * image.scale, Math.min(0, y))
    }
    function reset() {
        image.scale = 1
        image.x = 0
        image.y = 0
    }

    Image {
        id: image
        objectName: "zoomImage"
        width: zoom.width
        height: zoom.height
        fillMode: Image.PreserveAspectCrop
        transformOrigin: Item.TopLeft
        asynchronous: true
        // Zoomed in, the picture is drawn from its large decode; smoothing keeps it sharp.
        smooth: true
        mipmap: true
    }

    Timer {
        id: singleTap
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: zoom.tapped()
    }

    // The window's own double clicks (the desktop's interval and distance): the first click of
    // one starts the wait for a single click, the second ends it and toggles the zoom.
    MouseArea {
        objectName: "zoomClicks"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: singleTap.restart()
        // The handlers belong to the area, so they see a press before it does: a drag taken over
        // by the pan is no click.
        PinchHandler {
            target: image
            minimumScale: zoom.minimumScale
            maximumScale: zoom.maximumScale
        }

        // One notch of the wheel zooms by a quarter; a touchpad's finer steps by as much in all.
        WheelHandler {
            objectName: "zoomWheel"
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                const notches = event.angleDelta.y / 120
                if (notches !== 0)
                    zoom.zoomAbout(point.position, image.scale * Math.pow(1.25, notches))
            }
        }

        DragHandler {
            objectName: "zoomPan"
            target: null
            enabled: image.scale > 1
            property point startedAt
            onActiveChanged: if (active) startedAt = Qt.point(image.x, image.y)
            onTranslationChanged: if (active) zoom.moveTo(startedAt.x + translation.x, startedAt.y + translation.y)
        }

        onDoubleClicked: (mouse) => {
            singleTap.stop()
            if (zoom.identity) {
                zoom.tapPoint = Qt.point(mouse.x, mouse.y)
                zoom.zoomAbout(zoom.tapPoint, 2)
            } else {
                zoom.reset()
            }
        }
    }
}
