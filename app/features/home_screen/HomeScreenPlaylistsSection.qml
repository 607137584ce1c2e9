import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The collections strip: each collection's picture over its title, in the collections' order;
// a tap on a picture opens the collection. Its message when there is no collection.
Item {
    id: body

    property StackView navigator: null

    readonly property alias playlistsModel: playlists
    readonly property bool showsMessage: playlists.loaded && playlists.count === 0

    implicitHeight: showsMessage ? message.implicitHeight : strip.height + 8

    PlaylistsListModel { id: playlists }

    HomeScreenNoContentView {
        id: message
        width: body.width
        visible: body.showsMessage
        text: "Your collections will appear here."
    }

    ListView {
        id: strip
        objectName: "homePlaylistStrip"
        visible: !body.showsMessage
        width: body.width
        height: 224
        orientation: ListView.Horizontal
        leftMargin: 16
        rightMargin: 16
        spacing: 16
        clip: false
        boundsBehavior: Flickable.DragOverBounds
        model: playlists
        delegate: ColumnLayout {
            id: item
            required property var playlistId
            required property string title
            readonly property real side: Math.max(0, strip.height - 4 - caption.implicitHeight)
            width: side
            height: strip.height
            spacing: 4
            PlaylistImage {
                objectName: "homePlaylistImage"
                Layout.preferredWidth: item.side
                Layout.preferredHeight: item.side
                playlistId: item.playlistId
                Accessible.role: Accessible.Button
                Accessible.name: item.title
                TapHandler {
                    onTapped: if (body.navigator)
                        body.navigator.push(Shell.pageUrl("playlistView"), { playlistId: item.playlistId })
                }
            }
            Text {
                id: caption
                textFormat: Text.PlainText
                Layout.preferredWidth: item.side
                text: item.title
                font: Theme.font("titleSmall")
                color: Theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
