import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The page layout: an app bar with the close button, the title "Queue" and "Clear Queue"; the
// current track with its controls on the left half and the play queue on the right. Escape
// closes the page and Space pauses or plays while the focus is inside the body.
Rectangle {
    id: page
    objectName: "desktopNowPlaying"

    signal closeRequested()

    color: Theme.surface

    PlayerBarState { id: bar }

    Item {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 72

        CompactIconButton {
            objectName: "closeButton"
            Accessible.name: "Close"
            x: 16
            y: 24
            code: 0xE5CF
            iconColor: Theme.onSurface
            iconWeight: 700
            onClicked: page.closeRequested()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 6
            x: 64
            text: "Queue"
            font: Theme.font("titleLarge")
            color: Theme.onSurface
        }
        Button {
            objectName: "clearQueueButton"
            Accessible.name: "Clear Queue"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 6
            flat: true
            focusPolicy: Qt.NoFocus
            contentItem: RowLayout {
                spacing: 8
                SymbolIcon { code: 0xEB80; weight: 200; color: Theme.primary; size: 20 }
                Text { text: "Clear Queue"; font: Theme.font("labelLarge"); color: Theme.primary }
            }
            onClicked: queue.clear()
        }
    }

    FocusScope {
        id: body
        objectName: "nowPlayingBody"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        focus: true

        Keys.onPressed: (event) => { if (page.handleKey(event)) event.accepted = true }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            NowPlayingDetails {
                Layout.preferredWidth: body.width / 2
                Layout.fillHeight: true
                Layout.bottomMargin: 8
            }
            PlayQueue {
                id: queue
                Layout.preferredWidth: body.width / 2
                Layout.fillHeight: true
                focus: true
                keyHandler: page.handleKey
            }
        }
    }

    // Escape closes the page, Space pauses or plays; true when the key was one of them.
    function handleKey(event) {
        if (event.modifiers !== Qt.NoModifier) return false
        if (event.key === Qt.Key_Escape) {
            page.closeRequested()
            return true
        }
        if (event.key === Qt.Key_Space) {
            bar.playPause()
            return true
        }
        return false
    }

    Component.onCompleted: body.forceActiveFocus()
}
