import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Sorvella

// One album as a tile: its cover, which opens the album page, with the play button and the
// track menu while hovered; its title and a link to the albums of its artists. Strips and grids
// make many at once: the parts are placed by hand, and the hover overlay is made only for a
// cover the pointer has come over.
Item {
    id: tile
    objectName: "albumTile"

    property var album
    // A grid hands its tiles their covers as sources ready to show (looked up off the UI
    // thread); any other tile looks its own cover up.
    property bool coverGiven: false
    property url coverSource
    // The card's surface and dark-mode edge: a grid animates them once for all its tiles.
    property color cardColor: Theme.surfaceContainerLow
    property real borderWidth: Theme.dark ? 1 : 0
    onAlbumChanged: if (!cover.menuOpen) cover.wanted = cover.hovered

    // A grid hands these over as it made them for the album (albumTileTitle and
    // albumTileArtists); any other tile makes them itself, by the same rules.
    property string titleText: {
        const t = album ? album.title : "";
        return t.trim().length === 0 ? "* No Title *" : t.replace(/[\r\n]/g, " ");
    }
    property string artistsText: {
        const names = album ? album.allArtists : [];
        return names.length === 0 ? "* No Artist *" : names.join(", ");
    }
    readonly property bool hasTracks: !!album && album.trackCount > 0
    readonly property bool overlayShown: cover.hovered || cover.menuOpen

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
            title: tile.artistsText, filter: AlbumFilters.ofArtists(tile.album ? tile.album.allArtists : []),
            showSortButton: false, groupByYear: false
        })
    }

    // The cover: a click anywhere but on the overlay's buttons opens the album.
    Item {
        id: cover
        objectName: "albumTileCover"
        width: tile.width
        height: tile.width
        readonly property bool hovered: hover.hovered
        readonly property bool menuOpen: overlay.item !== null && overlay.item.menuOpen
        // Set the first time the pointer comes over the cover; the overlay stays from then on,
        // until a grid hands the tile another album (its menu closed): a tile the pointer
        // crossed during a scroll then holds no overlay that follows every album it is given.
        property bool wanted: false
        onHoveredChanged: if (hovered) wanted = true

        Accessible.role: Accessible.Button
        Accessible.name: tile.titleText
        Accessible.onPressAction: tile.openAlbum()

        HoverHandler { id: hover }

        // The cover: the card's surface until the image is decoded, then the image fading in
        // over it, cropped to the square. Drawn here rather than by the shared cover element,
        // whose own lookup and animations every tile of a grid would pay for while it scrolls.
        Rectangle {
            // The card's elevation 1: a soft edge below it in the scheme's shadow colour. Only
            // its foot shows below the card, so only that is drawn: the software renderer
            // would fill the whole hidden square of every tile in every frame.
            y: parent.height + 1 - height
            width: parent.width
            height: 8
            radius: 4
            color: Theme.withAlpha(Theme.shadow.a > 0 ? Theme.shadow : "black", 0.18)
        }
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: tile.cardColor
        }
        Image {
            id: image
            objectName: "coverImage"
            anchors.fill: parent
            source: tile.coverGiven ? tile.coverSource
                                    : ownArt.item && ownArt.item.value ? CoverArt.sizedImage(ownArt.item.value) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            clip: true
            // Tiles draw the 1024 decode at a fraction of its size: mipmaps keep it smooth.
            mipmap: true
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 350 } }
            // Corners are cut by a mask only where there are corners to cut; the software
            // renderer has no shader effects and keeps square corners.
            layer.enabled: status === Image.Ready && GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: image.width
                    height: image.height
                    radius: 4
                }
            }
        }
        // The card's edge above the image, in dark mode only.
        Rectangle {
            objectName: "coverBorder"
            anchors.fill: parent
            visible: tile.borderWidth > 0
            radius: 4
            color: "transparent"
            border.width: tile.borderWidth
            border.color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.1)
        }
        // A tile outside a grid looks its cover up itself.
        Loader {
            id: ownArt
            active: !tile.coverGiven
            sourceComponent: Watch {
                provider: CoverArt.albumArtProvider
                argument: tile.album
            }
        }
        // Below the overlay, so its buttons take their own presses.
        MouseArea {
            anchors.fill: parent
            enabled: Shell.pageUrl("albumView").length > 0
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.openAlbum()
        }

        // The hover overlay with the play button and the track menu: none for an album without
        // tracks. Made in idle time: the pointer crosses covers while a grid scrolls under it,
        // and a scroll frame must not wait for the overlays of the covers it passes.
        Loader {
            id: overlay
            objectName: "albumTileOverlayLoader"
            anchors.fill: parent
            asynchronous: true
            active: tile.hasTracks && cover.wanted
            sourceComponent: Rectangle {
                id: box
                objectName: "albumTileOverlay"
                readonly property bool menuOpen: menu.menuOpen
                // False while the overlay is being made, so its first showing fades in too.
                property bool made: false
                Component.onCompleted: made = true
                // Its buttons take presses from the moment the pointer is over the cover.
                visible: tile.overlayShown || opacity > 0
                opacity: tile.overlayShown && made ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 100 } }
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.75)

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

    Text {
        id: title
        objectName: "albumTileTitle"
        y: cover.height + 8
        width: tile.width
        text: tile.titleText
        textFormat: Text.PlainText
        font: Theme.font("titleSmall", 600)
        color: Theme.onSurface
        elide: Text.ElideRight
    }
    CompactLink {
        objectName: "albumTileArtists"
        y: title.y + title.height
        width: Math.min(implicitWidth, tile.width)
        room: tile.width
        height: implicitHeight
        text: tile.artistsText
        showArrow: true
        textFont: title.font
        textColor: Theme.dark ? "#999999" : "#888888"
        onTapped: tile.openArtists()
    }
}
