import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// One album as a tile: its cover, which opens the album page, with the play button and the
// track menu while hovered; its title and a link to the albums of its artists.
Item {
    id: tile
    objectName: "albumTile"

    property var album

    readonly property string titleText: {
        const t = album ? album.title : "";
        return t.trim().length === 0 ? "* No Title *" : t.replace(/[\r\n]/g, " ");
    }
    readonly property var artistNames: album ? album.allArtists : []
    readonly property string artistsText: artistNames.length === 0 ? "* No Artist *" : artistNames.join(", ")
    readonly property bool hasTracks: !!album && album.trackCount > 0
    readonly property alias overlayShown: overlay.shown

    function push(page, properties) {
        const navigator = Shell.nearestNavigator(tile)
        const url = Shell.pageUrl(page)
        if (navigator && url.length > 0)
            navigator.push(url, properties)
    }
    function openAlbum() {
        if (album)
            push("albumView", { album: tile.album })
    }
    function openArtists() {
        push("albumGrid", {
            title: tile.artistsText, filter: AlbumFilters.ofArtists(tile.artistNames),
            showSortButton: false, groupByYear: false
        })
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // `AlbumTileCover`: a click anywhere but on the overlay's buttons opens the album.
        Item {
            id: cover
            objectName: "albumTileCover"
            Layout.preferredWidth: tile.width
            Layout.preferredHeight: tile.width
            property bool hovered: hover.hovered
            property bool menuOpen: actions.item !== null && actions.item.menuOpen

            Accessible.role: Accessible.Button
            Accessible.name: tile.titleText
            Accessible.onPressAction: tile.openAlbum()

            HoverHandler { id: hover }

            AlbumCoverArt {
                anchors.fill: parent
                album: tile.album
            }
            // Below the overlay, so its buttons take their own presses.
            MouseArea {
                anchors.fill: parent
                enabled: Shell.pageUrl("albumView").length > 0
                cursorShape: Qt.PointingHandCursor
                onClicked: tile.openAlbum()
            }

            // `AlbumTileHoverActionsOvdrlay`: empty for an album without tracks.
            Rectangle {
                id: overlay
                objectName: "albumTileOverlay"
                readonly property bool shown: cover.hovered || cover.menuOpen
                anchors.fill: parent
                // Its buttons take presses from the moment the pointer is over the cover.
                visible: tile.hasTracks && (shown || opacity > 0)
                opacity: shown ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 100 } }
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.75)

                // Made while the overlay shows: a grid holds thousands of tiles and few are hovered.
                Loader {
                    id: actions
                    anchors.fill: parent
                    active: overlay.visible
                    sourceComponent: Item {
                        readonly property bool menuOpen: menu.menuOpen
                        ToolButton {
                            objectName: "albumTilePlay"
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 4
                            Accessible.name: "Play"
                            focusPolicy: Qt.NoFocus
                            background: Item {}
                            contentItem: SymbolIcon { code: 0xE037; filled: true; size: 24; color: "white" }
                            onClicked: AlbumPlayback.playFromFirstTrack(tile.album)
                        }
                        TrackActionsMenuAnchor {
                            id: menu
                            objectName: "albumTileMenu"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: 4
                            iconColor: "white"
                            trackIds: tile.hasTracks ? tile.album.trackIds : []
                        }
                    }
                }
            }
        }

        Item { Layout.preferredHeight: 8 }

        Text {
            objectName: "albumTileTitle"
            Layout.fillWidth: true
            text: tile.titleText
            font: Theme.font("titleSmall", 600)
            color: Theme.onSurface
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        CompactLink {
            objectName: "albumTileArtists"
            Layout.fillWidth: true
            text: tile.artistsText
            showArrow: true
            textFont: Theme.font("titleSmall", 600)
            textColor: Theme.dark ? "#999999" : "#888888"
            onTapped: tile.openArtists()
        }
        Item { Layout.fillHeight: true }
    }
}
