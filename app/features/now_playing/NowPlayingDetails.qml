import QtQuick
import QtQuick.Layouts
import Sorvella

// The left half: "Nothing Playing" without a current track; otherwise its large cover over the
// track's controls.
Item {
    id: details
    objectName: "nowPlayingDetails"

    PlayerBarState { id: bar }

    Text {
        objectName: "nothingPlaying"
        anchors.centerIn: parent
        visible: !bar.hasTrack
        text: "Nothing Playing"
        // Read out by screen readers as it shows.
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font: Theme.font("titleMedium")
        color: Theme.onSurface
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        visible: bar.hasTrack
        spacing: 32

        TrackCoverArt {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: height
            rounded: true
            media: bar.media
        }
        NowPlayingControls {
            Layout.fillWidth: true
        }
    }
}
