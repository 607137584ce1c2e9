import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The page of one collection: its tracks as a list, or its albums as a grid, under a header
// with its picture, its title (edited in place) and "Play" / "Shuffle".
Page {
    id: root
    objectName: "playlistView"
    background: Rectangle { color: Theme.surface }

    property var playlistId: -1
    property bool editing: false
    readonly property alias pageState: collection
    readonly property StackView navigator: StackView.view

    PlaylistPageState {
        id: collection
        playlistId: root.playlistId
        onMessage: text => snack.show(text)
    }

    header: ToolBar {
        visible: collection.exists
        implicitHeight: 48
        background: Rectangle { color: Theme.surface }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            AppBarBackButton { navigator: root.navigator; Accessible.name: "Back" }
            Item { Layout.fillWidth: true }
            ResponsiveIconButton {
                objectName: "randomAlbumButton"
                visible: collection.albumsMode
                code: 0xEB40
                tooltip: "Play Random Album"
                Accessible.name: tooltip
                onClicked: collection.playRandomAlbum()
            }
            ResponsiveIconButton {
                objectName: "modeSwitcherButton"
                code: collection.albumsMode ? 0xE03D : 0xE019
                tooltip: collection.albumsMode ? "Tracks" : "Albums"
                Accessible.name: tooltip
                onClicked: collection.toggleMode()
            }
            ResponsiveIconButton {
                objectName: "editPlaylistButton"
                code: root.editing ? 0xE5CA : 0xE3C9
                tooltip: root.editing ? "Finish Editing" : "Edit"
                Accessible.name: tooltip
                onClicked: root.editing = !root.editing
            }
            ResponsiveIconButton {
                objectName: "exportButton"
                code: 0xE6B8
                tooltip: "Export m3u"
                Accessible.name: tooltip
                onClicked: collection.exportPlaylist(false)
            }
            ResponsiveIconButton {
                objectName: "exportWithFilesButton"
                code: 0xE2C7
                tooltip: "Export m3u With Files"
                Accessible.name: tooltip
                onClicked: collection.exportPlaylist(true)
            }
            Item { implicitWidth: 8 }
        }
    }

    FullScreenBusyIndicator {
        anchors.fill: parent
        visible: !collection.exists
    }

    Component {
        id: pageHeader
        PlaylistViewHeader { page: collection }
    }

    Loader {
        id: body
        anchors.fill: parent
        active: collection.exists
        sourceComponent: collection.albumsMode ? gridComponent : listComponent
    }

    Component {
        id: listComponent
        PlaylistTrackList {
            page: collection
            editing: root.editing
            headerComponent: pageHeader
        }
    }

    Component {
        id: gridComponent
        PlaylistGridView {
            page: collection
            editing: root.editing
            headerComponent: pageHeader
        }
    }

    SnackBar { id: snack }
}
