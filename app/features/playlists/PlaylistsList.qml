import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// "Collections": every collection with its picture and number of tracks; creates, deletes (in
// the edit mode, after a confirmation) and imports M3U files. A row opens its collection.
Page {
    id: root
    objectName: "playlistsList"
    background: Rectangle { color: Theme.surface }
    title: "Collections"

    property bool editing: false
    readonly property alias listModel: playlists
    readonly property StackView navigator: StackView.view

    PlaylistsListModel {
        id: playlists
        onFailed: message => snack.show(message)
    }

    function open(playlistId) {
        if (navigator)
            navigator.push(Qt.resolvedUrl("PlaylistView.qml").toString(), { playlistId: playlistId })
    }

    function confirmDelete(playlistId) {
        confirm.playlistId = playlistId
        confirm.open()
    }

    header: ToolBar {
        visible: playlists.loaded
        implicitHeight: 48
        background: Rectangle { color: Theme.surface }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Label {
                textFormat: Text.PlainText
                Layout.leftMargin: 16
                Layout.fillWidth: true
                text: root.title
                font: Theme.font("titleLarge", 600, 24)
                color: Theme.onSurface
            }
            ResponsiveIconButton {
                objectName: "createPlaylistButton"
                code: 0xE145
                tooltip: "Create New"
                Accessible.name: tooltip
                onClicked: playlists.createNew()
            }
            ResponsiveIconButton {
                objectName: "editPlaylistsButton"
                code: root.editing ? 0xE5CA : 0xE3C9
                tooltip: root.editing ? "Finish Editing" : "Edit"
                Accessible.name: tooltip
                onClicked: root.editing = !root.editing
            }
            ResponsiveIconButton {
                objectName: "importPlaylistButton"
                code: 0xE2C6
                tooltip: "Import"
                Accessible.name: tooltip
                onClicked: playlists.importPlaylist()
            }
            Item { implicitWidth: 8 }  // the trailing gap of every app bar
        }
    }

    FullScreenBusyIndicator {
        anchors.fill: parent
        visible: !playlists.loaded
    }

    Button {
        objectName: "createFirstPlaylistButton"
        anchors.centerIn: parent
        visible: playlists.loaded && playlists.count === 0
        text: "Create a new collection"
        Accessible.name: text
        highlighted: true
        focusPolicy: Qt.NoFocus
        onClicked: playlists.createNew()
    }

    ListView {
        id: list
        objectName: "playlistRows"
        anchors.fill: parent
        visible: playlists.loaded && playlists.count > 0
        clip: true
        model: playlists
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: ItemDelegate {
            id: row
            objectName: "playlistRow"
            required property var playlistId
            required property string title
            required property int trackCount
            width: ListView.view.width
            height: 72
            focusPolicy: Qt.NoFocus
            Accessible.name: title
            onClicked: root.open(playlistId)

            contentItem: RowLayout {
                spacing: 16
                Item {
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 56
                    PlaylistImage {
                        anchors.fill: parent
                        visible: !root.editing
                        playlistId: row.playlistId
                    }
                    ToolButton {
                        objectName: "deletePlaylistButton"
                        anchors.centerIn: parent
                        visible: root.editing
                        focusPolicy: Qt.NoFocus
                        Accessible.name: "Delete " + row.title
                        contentItem: SymbolIcon { code: 0xE5CD; color: Theme.onSurface }
                        onClicked: root.confirmDelete(row.playlistId)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        objectName: "playlistTitle"
                        Layout.fillWidth: true
                        text: row.title
                        elide: Text.ElideRight
                        font: Theme.font("bodyLarge", 500)
                        color: Theme.onSurface
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "playlistSubtitle"
                        Layout.fillWidth: true
                        text: row.trackCount + " tracks"
                        elide: Text.ElideRight
                        font: Theme.font("bodyMedium", 400)
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "deletePlaylistDialog"
        property var playlistId
        parent: Overlay.overlay
        lines: ["Are you sure you want to delete this collection?"]
        onAboutToShow: answered = false
        onFinished: result => {
            if (result === "ok")
                playlists.deletePlaylist(confirm.playlistId)
        }
    }

    SnackBar { id: snack }
}
