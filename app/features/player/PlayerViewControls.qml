import QtQuick
import QtQuick.Layouts
import Sorvella

// The transport buttons. A narrow window shows play/pause and next only; the medium layout, or
// showAllControls, adds previous, loop, shuffle and the volume button, whose slider appears in
// the row before it.
RowLayout {
    id: controls
    objectName: "playerViewControls"

    property bool hideVolumeButton: false
    property bool showAllControls: false
    property bool showVolumeSlider: false
    readonly property bool medium: Window.width >= 600
    readonly property bool full: medium || showAllControls

    spacing: 0
    visible: bar.hasTrack

    PlayerBarState { id: bar }

    PlayerControlButton {
        objectName: "previousButton"
        visible: controls.full
        medium: controls.medium
        code: 0xE020
        Accessible.name: "Previous"
        onTriggered: bar.previous()
    }
    PlayerControlButton {
        objectName: "playPauseButton"
        medium: controls.medium
        code: bar.playIcon
        Accessible.name: bar.playIcon === 0xE037 ? "Play" : "Pause"
        onTriggered: bar.playPause()
    }
    PlayerControlButton {
        objectName: "nextButton"
        medium: controls.medium
        code: 0xE01F
        Accessible.name: "Next"
        onTriggered: bar.next()
    }
    PlayerControlButton {
        objectName: "loopButton"
        visible: controls.full
        medium: controls.medium
        code: bar.loopIcon
        Accessible.name: "Repeat"
        onTriggered: bar.cycleLoopMode()
    }
    PlayerControlButton {
        objectName: "shuffleButton"
        visible: controls.full
        medium: controls.medium
        code: bar.shuffleIcon
        Accessible.name: "Shuffle"
        onTriggered: bar.toggleShuffle()
    }
    PlayerVolumeControl {
        visible: controls.showVolumeSlider
        Layout.preferredWidth: 120
    }
    PlayerControlButton {
        objectName: "volumeButton"
        visible: !controls.hideVolumeButton && controls.full
        medium: controls.medium
        code: 0xE050
        Accessible.name: "Volume"
        onTriggered: controls.showVolumeSlider = !controls.showVolumeSlider
    }
}
