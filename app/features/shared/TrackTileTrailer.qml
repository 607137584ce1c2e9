import QtQuick
import QtQuick.Layouts
import Sorvella

// The end of a track tile: the duration over the track's stars, then its action menu.
RowLayout {
    id: trailer

    // A catalogue track as TrackRowState.track gives it.
    property var track: ({})

    spacing: 4

    ColumnLayout {
        Layout.leftMargin: 16
        Layout.alignment: Qt.AlignVCenter
        spacing: 2
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignRight
            // As wide as the widest digits, so durations of a list line up at their end.
            Layout.minimumWidth: widest.advanceWidth
            horizontalAlignment: Text.AlignRight
            text: trailer.track.duration ?? ""
            // The theme's font draws figures of one width, so times line up (Qt 6.4 has no
            // font.features to ask for tabular ones).
            font: Theme.font("bodySmall")
            color: Theme.onSurface
            opacity: 0.6
            TextMetrics {
                id: widest
                font: Theme.font("bodySmall")
                text: (trailer.track.duration ?? "").replace(/[0-9]/g, "0")
            }
        }
        CompactTrackRating {
            Layout.alignment: Qt.AlignRight
            visible: trailer.track.stars !== undefined && trailer.track.stars !== null
            stars: trailer.track.stars ?? 0
        }
    }
    TrackActionsMenuAnchor {
        trackIds: trailer.track.id !== undefined ? [trailer.track.id] : []
    }
}
