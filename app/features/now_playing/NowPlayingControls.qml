import QtQuick
import QtQuick.Layouts
import Sorvella

// The current track's title and artist, the seek bar, every transport button and a volume row.
ColumnLayout {
    id: controls
    objectName: "nowPlayingControls"

    spacing: 16

    PlayerBarState { id: bar }

    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                objectName: "nowPlayingTitle"
                Layout.fillWidth: true
                text: bar.title
                font: Theme.font("titleLarge", 700)
                color: Theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                objectName: "nowPlayingArtist"
                Layout.fillWidth: true
                text: bar.artist
                font: Theme.font("titleMedium", 400)
                color: Theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        // The track actions menu for this one track.
        TrackActionsMenuAnchor {
            objectName: "nowPlayingTrackActions"
            visible: bar.hasTrack
            trackIds: bar.hasTrack ? [Number(bar.trackId)] : []
        }
    }

    PlayerTrackProgress {
        Layout.fillWidth: true
    }

    PlayerViewControls {
        Layout.alignment: Qt.AlignHCenter
        hideVolumeButton: true
        showAllControls: true
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        spacing: 8
        SymbolIcon { code: 0xE04D; filled: true; size: 20 }
        PlayerVolumeControl { Layout.fillWidth: true }
        SymbolIcon { code: 0xE050; filled: true; size: 20 }
    }
}
