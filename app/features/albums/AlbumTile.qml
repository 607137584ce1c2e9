import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// One album as a tile: its cover with the play action while hovered, its title and a link to
// its artists.
Item {
    id: tile
    objectName: "albumTile"

    property var album
    signal playRequested()
    signal artistsRequested(string title, var names)
    signal coverClicked()

    readonly property string titleText: {
        const t = album ? album.title : "";
        return t.trim().length === 0 ? "* No Title *" : t.replace(/[\r\n]/g, " ");
    }
    readonly property var artistNames: album ? album.allArtists : []
    readonly property string artistsText: artistNames.length === 0 ? "* No Artist *" : artistNames.join(", ")

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: cover
            objectName: "albumTileCover"
            Layout.preferredWidth: tile.width
            Layout.preferredHeight: tile.width
            property bool hovered: hover.hovered

            HoverHandler { id: hover }
            TapHandler { onTapped: tile.coverClicked() }

            Rectangle {
                anchors.fill: parent
                radius: 4
                color: Theme.surfaceContainerLow
                SymbolIcon {
                    anchors.centerIn: parent
                    code: 0xE019
                    size: Math.max(16, parent.width / 3)
                    color: Theme.withAlpha(Theme.onSurface, 0.3)
                }
            }
            // The cover lookup, where the build has it; the placeholder above shows until then.
            Loader {
                id: art
                anchors.fill: parent
                source: "qrc:/Sorvella/features/library/AlbumCoverArt.qml"
                onLoaded: item.album = Qt.binding(() => tile.album)
            }

            Rectangle {
                id: overlay
                objectName: "albumTileOverlay"
                anchors.fill: parent
                visible: opacity > 0 && tile.album && tile.album.trackCount > 0
                opacity: cover.hovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 100 } }
                radius: 4
                color: "transparent"
                Rectangle {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 4
                    width: play.implicitWidth + 8
                    height: play.implicitHeight + 8
                    radius: 4
                    color: Qt.rgba(0, 0, 0, 0.75)
                    ToolButton {
                        id: play
                        objectName: "albumTilePlay"
                        anchors.centerIn: parent
                        Accessible.name: "Play"
                        focusPolicy: Qt.NoFocus
                        background: Item {}
                        contentItem: SymbolIcon { code: 0xE037; filled: true; size: 24; color: "white" }
                        onClicked: tile.playRequested()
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
            onTapped: tile.artistsRequested(tile.artistsText, tile.artistNames)
        }
        Item { Layout.fillHeight: true }
    }
}
