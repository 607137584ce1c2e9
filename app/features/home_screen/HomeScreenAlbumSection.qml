import QtQuick
import QtQuick.Controls
import Sorvella

// An album strip: up to 30 albums of the section's sort as tiles in one scrolling row, or the
// section's message when there are none. While the albums load the row keeps its height.
Item {
    id: body

    property string section
    property string emptyText
    // How far beyond its width the strip makes tiles ahead of scrolling.
    property int aheadBuffer: 320
    // The first time the albums are there, for a strip that was made before them.
    signal loadedOnce()

    readonly property alias albumsModel: albums
    readonly property bool showsMessage: albums.loaded && albums.count === 0

    implicitHeight: showsMessage ? message.implicitHeight : strip.height + 8

    HomeAlbumSectionModel {
        id: albums
        section: body.section
        onAlbumsChanged: if (loaded && !body.loadedSeen) {
            body.loadedSeen = true
            body.loadedOnce()
        }
    }
    property bool loadedSeen: albums.loaded

    HomeScreenNoContentView {
        id: message
        width: body.width
        visible: body.showsMessage
        text: body.emptyText
    }

    ListView {
        id: strip
        objectName: "homeAlbumStrip"
        visible: !body.showsMessage
        width: body.width
        height: 224
        orientation: ListView.Horizontal
        leftMargin: 16
        rightMargin: 16
        spacing: 8
        clip: false
        boundsBehavior: Flickable.DragOverBounds
        cacheBuffer: body.aheadBuffer
        model: albums
        delegate: AlbumTile {
            required property var model
            album: model.album
            Accessible.role: Accessible.ListItem
            Accessible.name: titleText
            width: 224 * 0.75
            height: 224
        }
    }
}
