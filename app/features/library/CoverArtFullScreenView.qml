import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Sorvella

// One track's cover over the whole window, zoomable, on a blurred and darkened view of what
// lies behind. Escape, Space (it never reaches the player here) or a click closes it, whether
// the cover is shown, still being looked up, missing or undecodable.
FocusScope {
    id: view
    objectName: "coverArtFullScreenView"

    property int trackId: -1

    // The page the view was pushed over, kept drawn underneath so that it can be blurred.
    readonly property Item below: StackView.view && StackView.index > 0 ? StackView.view.get(StackView.index - 1) : null
    readonly property int decodeSide: 2 * Math.max(Screen.width, Screen.height) * Screen.devicePixelRatio
    readonly property string decodeError: zoom.status === Image.Error ? "The cover cannot be shown." : ""
    // The software scene graph draws no shader effects: no blur there, and a darker veil hides
    // the sharp page below about as well as the blur does.
    readonly property bool blurs: GraphicsInfo.api !== GraphicsInfo.Software

    function close() {
        const navigator = view.StackView.view
        if (navigator && navigator.currentItem === view) navigator.pop()
    }

    // The navigator hides the page below once this one is in; it stays drawn for the blur.
    StackView.onActivated: {
        zoom.forceActiveFocus()
        view.keepBelowDrawn()
    }
    function keepBelowDrawn() {
        if (below && view.StackView.status === StackView.Active) below.visible = true
    }
    Connections {
        target: view.below
        function onVisibleChanged() { Qt.callLater(view.keepBelowDrawn) }
    }

    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Escape || event.key === Qt.Key_Space) && event.modifiers === Qt.NoModifier) {
            event.accepted = true
            view.close()
        }
    }

    CoverArtFullScreenState {
        id: cover
        trackId: view.trackId
    }

    ShaderEffectSource {
        id: backdrop
        anchors.fill: parent
        sourceItem: view.blurs ? view.below : null
        live: view.blurs
        visible: false
    }
    GaussianBlur {
        anchors.fill: parent
        visible: view.blurs && view.below !== null
        source: backdrop
        deviation: 8
        radius: 16
        samples: 33
        transparentBorder: false
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, (view.blurs ? 196 : 224) / 255)
    }

    PinchZoomImage {
        id: zoom
        objectName: "coverArtFullScreenImage"
        anchors.fill: parent
        focus: true
        visible: cover.file.length > 0
        fillMode: Image.PreserveAspectFit
        // Decoded to fit twice the screen's longest side: sharp at twice the size and beyond,
        // and a picture far larger than any screen still fits in memory.
        source: cover.file.length > 0 ? CoverArt.fullImage(cover.file, view.decodeSide) : ""
        onTapped: view.close()
    }

    FullScreenBusyIndicator {
        anchors.fill: parent
        visible: cover.lookingUp || zoom.status === Image.Loading
    }

    Label {
        textFormat: Text.PlainText
        objectName: "coverArtFullScreenMessage"
        anchors.centerIn: parent
        visible: text.length > 0
        text: !cover.lookingUp && cover.file.length === 0 ? "No cover for this track." : view.decodeError
        font: Theme.font("titleMedium")
        color: "white"
    }

    // Over a shown cover the image tells of single clicks itself, once they are not the start
    // of a double click; anywhere else a click closes at once.
    TapHandler {
        enabled: !zoom.visible || zoom.status !== Image.Ready
        onTapped: view.close()
    }

    Accessible.role: Accessible.Pane
    Accessible.name: "Cover"
}
