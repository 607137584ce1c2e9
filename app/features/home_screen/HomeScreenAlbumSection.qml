import QtQuick
import QtQuick.Controls
import Sorvella

// An album strip: up to 30 albums of the section's sort as tiles in one scrolling row, or the
// section's message when there are none. While the albums load the row keeps its height.
Item {
    id: body

    property string section
    property string emptyText

    readonly property alias albumsModel: albums
    readonly property bool showsMessage: albums.loaded && albums.count === 0

    implicitHeight: showsMessage ? message.implicitHeight : strip.height + 8

    HomeAlbumSectionModel {
        id: albums
        section: body.section
    }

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
