import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Sorvella

// The collection as the albums of its tracks under its header. While editing, a long press
// picks a tile up; dropping it elsewhere reorders the collection by album.
Flickable {
    id: view
    objectName: "playlistGridView"

    property PlaylistPageState page
    property bool editing: false
    property Component headerComponent

    readonly property var layout: page ? page.gridLayout(Window.width, width - 32) : ({})
    readonly property real tileWidth: layout.tileWidth || 160
    readonly property int columns: layout.columns || 2
    readonly property real columnSpacing: layout.columnSpacing || 16
    readonly property real rowSpacing: layout.rowSpacing || 8

    clip: true
    contentWidth: width
    // Always a little taller than the view, so it can always be scrolled.
    contentHeight: Math.max(column.implicitHeight, height + 1)
    boundsBehavior: Flickable.DragOverBounds
    interactive: !editing || !grid.dragging
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        x: 16
        width: view.width - 32

        Item {
            width: parent.width
            implicitHeight: headerLoader.implicitHeight + 24
            Loader {
                id: headerLoader
                width: parent.width
                sourceComponent: view.headerComponent
            }
        }

        GridView {
            id: grid
            objectName: "playlistAlbumGrid"
            property bool dragging: false
            width: parent.width
            height: contentHeight
            interactive: false
            cellWidth: view.tileWidth + view.columnSpacing
            cellHeight: view.tileWidth / 0.75 + view.rowSpacing
            model: view.editing ? reorderable : (view.page ? view.page.albums : [])
            delegate: AlbumTile {
                required property var modelData
                objectName: "playlistAlbumTile"
                album: modelData
                width: view.tileWidth
                height: view.tileWidth / 0.75
            }
        }
    }

    DelegateModel {
        id: reorderable
        model: view.page ? view.page.albums : []
        delegate: DropArea {
            id: slot
            objectName: "playlistEditAlbum"
            required property int index
            required property var modelData
            readonly property int visualIndex: DelegateModel.itemsIndex
            width: view.tileWidth
            height: view.tileWidth / 0.75
            keys: ["playlistAlbum"]
            onEntered: drag => reorderable.items.move(drag.source.visualIndex, slot.visualIndex)

            // Where the picked-up tile would land.
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: Theme.surface
                visible: hold.held
            }

            Item {
                id: tile
                readonly property int visualIndex: slot.visualIndex
                width: hold.held ? 200 : slot.width
                height: hold.held ? 200 / 0.75 : slot.height
                Drag.active: hold.held
                Drag.source: tile
                Drag.keys: ["playlistAlbum"]
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2
                states: State {
                    when: hold.held
                    ParentChange { target: tile; parent: view }
                }

                AlbumTile {
                    anchors.fill: parent
                    album: slot.modelData
                }

                MouseArea {
                    id: hold
                    objectName: "albumDragArea"
                    property bool held: false
                    property int from: -1
                    anchors.fill: parent
                    pressAndHoldInterval: 300
                    drag.target: held ? tile : undefined
                    Accessible.role: Accessible.Grip
                    Accessible.name: "Move " + (slot.modelData ? slot.modelData.title : "")
                    onPressAndHold: {
                        from = slot.index
                        held = true
                        grid.dragging = true
                    }
                    onReleased: {
                        if (!held)
                            return
                        tile.Drag.drop()
                        held = false
                        grid.dragging = false
                        tile.x = 0
                        tile.y = 0
                        const to = slot.visualIndex
                        if (from >= 0 && to !== from)
                            view.page.moveAlbum(from, to)
                    }
                }
            }
        }
    }
}
