import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// A compact track row: cover, title over artist, duration, stars and the action menu; a tap
// makes the queue this one track.
ItemDelegate {
    id: tile
    objectName: "trackTile"

    property var trackId
    readonly property var track: {
        rows.catalogueRevision
        return trackId !== undefined ? rows.track(trackId) : ({})
    }

    TrackRowState { id: rows }
    GlobalSearchStyles { id: styles }

    height: 56
    focusPolicy: Qt.NoFocus
    text: track.title ?? ""
    Accessible.name: text
    onClicked: if (trackId !== undefined) rows.play([trackId], 0)

    contentItem: RowLayout {
        spacing: 16
        TrackCoverArt {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            media: tile.track.path !== undefined ? CoverArt.media(tile.track.location, tile.track.path) : undefined
            rounded: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: tile.track.title ?? ""
                font: styles.titleFont
                color: Theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: tile.track.artist ?? ""
                font: styles.subtitleFont
                color: styles.subtitleColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        TrackTileTrailer {
            track: tile.track
        }
    }
}
