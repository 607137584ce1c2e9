import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// One track of the album page: its number (a play button under the pointer), title and
// subtitle, the selection checkbox, its time and stars, its comment and its track menu. A click
// plays the album from this track.
ItemDelegate {
    id: row
    objectName: "albumViewTrackTile"

    property var trackId
    property int position: 0
    property var trackNumber
    property string trackTitle
    property string subtitle
    property string duration
    property int stars: -1
    property string comment
    property bool selected: false
    // Some track of the page is selected: every checkbox shows.
    property bool anySelected: false
    property var albumTrackIds: []
    signal selectionToggled()
    signal playRequested()

    readonly property bool rowHovered: hover.hovered

    focusPolicy: Qt.NoFocus
    leftPadding: 16
    rightPadding: 16
    topPadding: 4
    bottomPadding: 4
    Accessible.name: trackTitle
    onClicked: row.playRequested()

    HoverHandler { id: hover }

    background: Rectangle {
        color: row.selected ? Theme.surfaceContainerHigh
                            : row.hovered ? Theme.withAlpha(Theme.onSurface, 0.04) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 16
        HoverPlayButton {
            index: row.position
            trackIds: row.albumTrackIds
            trackId: row.trackId
            trackNumber: row.trackNumber
            onPrimary: row.selected
            trackTitle: row.trackTitle
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            spacing: 0
            Text {
                textFormat: Text.PlainText
                objectName: "albumViewTrackTitle"
                Layout.fillWidth: true
                text: row.trackTitle
                font: Theme.font("bodyMedium")
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "albumViewTrackSubtitle"
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                font: Theme.font("bodySmall", 300)
                color: Theme.onSurface
                elide: Text.ElideRight
            }
        }
        RowLayout {
            spacing: 8
            CheckBox {
                objectName: "albumViewTrackCheck"
                focusPolicy: Qt.NoFocus
                checked: row.selected
                opacity: row.anySelected || row.rowHovered ? 1 : 0
                Accessible.name: "Select " + row.trackTitle
                // The page decides (Shift ranges); the box shows what it decided.
                onClicked: {
                    checked = Qt.binding(() => row.selected)
                    row.selectionToggled()
                }
            }
            ColumnLayout {
                spacing: 0
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignRight
                    text: row.duration
                    // The theme's font draws figures of one width, so times line up (Qt 6.4 has no
                    // font.features to ask for tabular ones).
                    font: Theme.font("bodySmall")
                    color: row.selected ? Theme.onPrimaryContainer : Theme.onSurface
                    opacity: 0.6
                }
                CompactTrackRating {
                    Layout.alignment: Qt.AlignRight
                    visible: row.stars >= 0
                    stars: Math.max(0, row.stars)
                }
            }
            SymbolIcon {
                objectName: "albumViewTrackComment"
                visible: row.comment.length > 0
                code: 0xE24C
                size: 18
                color: Theme.onSurface
                opacity: 0.4
                HoverHandler { id: commentHover }
                ToolTip.visible: commentHover.hovered
                ToolTip.text: row.comment
            }
            TrackActionsMenuAnchor {
                trackIds: [row.trackId]
            }
        }
    }
}
