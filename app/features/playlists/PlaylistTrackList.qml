import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Sorvella

// The collection as a list under its header. A click plays the collection from that row.
// While editing, each row can be removed or dragged by its handle to another place.
ListView {
    id: list
    objectName: "playlistTrackList"

    property PlaylistPageState page
    property bool editing: false
    property Component headerComponent

    clip: true
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: ScrollBar {}
    model: editing ? reorderable : (page ? page.tracks : null)

    header: Item {
        width: list.width
        implicitHeight: headerLoader.implicitHeight + 8
        Loader {
            id: headerLoader
            x: 16
            width: parent.width - 32
            sourceComponent: list.headerComponent
        }
    }

    delegate: editing ? null : playingRow

    Component {
        id: playingRow
        ItemDelegate {
            id: row
            objectName: "playlistTrackRow"
            required property int index
            required property var trackId
            required property string title
            required property string artist
            required property string duration
            required property var media
            width: ListView.view.width
            height: 56
            focusPolicy: Qt.NoFocus
            Accessible.name: title
            onClicked: list.page.playFrom(index)
            contentItem: RowLayout {
                spacing: 16
                TrackCoverArt {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    rounded: true
                    media: row.media
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: row.title
                        elide: Text.ElideRight
                        font: Theme.font("bodyLarge", 600)
                        color: Theme.onSurface
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: row.artist
                        elide: Text.ElideRight
                        font: Theme.font("bodyMedium", 600)
                        color: Theme.lighterTextGray
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: row.duration
                    font: Theme.font("bodyMedium")
                    color: Theme.onSurfaceVariant
                }
                TrackActionsMenuAnchor { trackIds: [row.trackId] }
            }
        }
    }

    // The editable rows: the visual order follows the drag; the new order is stored when the
    // row is let go.
    DelegateModel {
        id: reorderable
        model: list.page ? list.page.tracks : null
        delegate: DropArea {
            id: slot
            objectName: "playlistEditRow"
            required property int index
            required property var trackId
            required property string title
            required property var media
            readonly property int visualIndex: DelegateModel.itemsIndex
            width: list.width
            height: 48
            keys: ["playlistTrack"]
            onEntered: drag => reorderable.items.move(drag.source.visualIndex, slot.visualIndex)

            Rectangle {
                id: content
                readonly property int visualIndex: slot.visualIndex
                width: slot.width
                height: slot.height
                color: handle.drag.active ? Theme.surfaceContainerHigh : "transparent"
                Drag.active: handle.drag.active
                Drag.source: content
                Drag.keys: ["playlistTrack"]
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2
                states: State {
                    when: handle.drag.active
                    ParentChange { target: content; parent: list }
                    AnchorChanges { target: content; anchors.verticalCenter: undefined }
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    anchors.topMargin: 4
                    anchors.bottomMargin: 4
                    spacing: 12
                    ToolButton {
                        objectName: "removeTrackButton"
                        focusPolicy: Qt.NoFocus
                        Accessible.name: "Remove " + slot.title
                        contentItem: SymbolIcon { code: 0xE5CD; size: 20 }
                        onClicked: list.page.removeTrack(slot.trackId)
                    }
                    TrackCoverArt {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        rounded: true
                        media: slot.media
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: slot.title
                        elide: Text.ElideRight
                        font: Theme.font("bodyLarge")
                        color: Theme.onSurface
                    }
                    SymbolIcon {
                        objectName: "dragHandle"
                        code: 0xE945
                        size: 20
                        color: Theme.onSurfaceVariant
                        Accessible.role: Accessible.Grip
                        Accessible.name: "Move " + slot.title
                        MouseArea {
                            id: handle
                            anchors.fill: parent
                            anchors.margins: -8
                            cursorShape: Qt.OpenHandCursor
                            drag.target: content
                            drag.axis: Drag.YAxis
                            property int from: -1
                            onPressed: from = slot.index
                            onReleased: {
                                content.Drag.drop()
                                const to = slot.visualIndex
                                if (from >= 0 && to !== from)
                                    list.page.moveTrack(from, to > from ? to + 1 : to)
                                content.x = 0
                                content.y = 0
                            }
                        }
                    }
                }
            }
        }
    }
}
