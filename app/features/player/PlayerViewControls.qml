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
    // The volume slider's width while it shows; a bar short of room gives it less.
    readonly property real widestVolumeSlider: 120
    property real volumeSliderWidth: widestVolumeSlider
    // The row's width with the volume slider open at its widest, whether it is open or not:
    // a bar that lays itself out by this does not change its layout when the slider opens. (A
    // slider opened in a wider window stays open when the window narrows and the button goes.)
    readonly property real widestWidth: buttonsWidth
                                        + (volumeButton.visible || volumeSlider.visible ? widestVolumeSlider : 0)
    // The buttons alone.
    readonly property real buttonsWidth: [previousButton, playPauseButton, nextButton, loopButton,
                                          shuffleButton, volumeButton]
        .reduce((sum, b) => sum + (b.visible ? b.implicitWidth : 0), 0)

    spacing: 0
    visible: bar.hasTrack

    PlayerBarState { id: bar }

    PlayerControlButton {
        id: previousButton
        objectName: "previousButton"
        visible: controls.full
        medium: controls.medium
        code: 0xE020
        Accessible.name: "Previous"
        onTriggered: bar.previous()
    }
    PlayerControlButton {
        id: playPauseButton
        objectName: "playPauseButton"
        medium: controls.medium
        code: bar.playIcon
        Accessible.name: bar.playIcon === 0xE037 ? "Play" : "Pause"
        onTriggered: bar.playPause()
    }
    PlayerControlButton {
        id: nextButton
        objectName: "nextButton"
        medium: controls.medium
        code: 0xE01F
        Accessible.name: "Next"
        onTriggered: bar.next()
    }
    PlayerControlButton {
        id: loopButton
        objectName: "loopButton"
        visible: controls.full
        medium: controls.medium
        code: bar.loopIcon
        Accessible.name: "Repeat"
        onTriggered: bar.cycleLoopMode()
    }
    PlayerControlButton {
        id: shuffleButton
        objectName: "shuffleButton"
        visible: controls.full
        medium: controls.medium
        code: bar.shuffleIcon
        Accessible.name: "Shuffle"
        onTriggered: bar.toggleShuffle()
    }
    PlayerVolumeControl {
        id: volumeSlider
        visible: controls.showVolumeSlider
        Layout.preferredWidth: controls.volumeSliderWidth
    }
    PlayerControlButton {
        id: volumeButton
        objectName: "volumeButton"
        visible: !controls.hideVolumeButton && controls.full
        medium: controls.medium
        code: 0xE050
        Accessible.name: "Volume"
        onTriggered: controls.showVolumeSlider = !controls.showVolumeSlider
    }
}
