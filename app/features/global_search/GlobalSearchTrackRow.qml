import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// A track result: cover, title and artist, and the track's action menu; a tap plays it alone.
ItemDelegate {
    id: row
    objectName: "searchTrack_" + (track ? track.title : "")

    property var track
    property GlobalSearchStyles styles
    signal played()

    height: 56
    focusPolicy: Qt.NoFocus
    text: track ? track.title : ""
    Accessible.name: text
    onClicked: row.played()

    contentItem: RowLayout {
        spacing: 16
        TrackCoverArt {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            media: row.track ? CoverArt.media(row.track.location, row.track.path) : undefined
            rounded: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.track ? row.track.title : ""
                font: row.styles.titleFont
                color: Theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.track ? row.track.artist : ""
                font: row.styles.subtitleFont
                color: row.styles.subtitleColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        TrackActionsMenuAnchor {
            trackIds: row.track ? [row.track.id] : []
        }
    }
}
