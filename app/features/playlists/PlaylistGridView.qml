import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The collection as the albums of its tracks under its header. While editing, a long press
// picks a tile up; the other tiles make room as it moves, and dropping it reorders the
// collection by album.
Flickable {
    id: view
    objectName: "playlistGridView"

    property PlaylistPageState page
    property bool editing: false
    property Component headerComponent

    readonly property real tileWidth: page && page.tileWidth > 0 ? page.tileWidth : 160
    readonly property int columns: page ? Math.max(1, page.columns) : 2
    readonly property real columnSpacing: page ? page.columnSpacing : 16
    readonly property real rowSpacing: page ? page.rowSpacing : 8
    readonly property real tileHeight: tileWidth / 0.75

    // The tile picked up and the place it would take; -1 when none is.
    property int dragFrom: -1
    property int dragTo: -1
    property bool animateShifts: true

    clip: true
    contentWidth: width
    // Always a little taller than the view, so it can always be scrolled.
    contentHeight: Math.max(column.implicitHeight, height + 1)
    boundsBehavior: Flickable.DragOverBounds
    interactive: dragFrom < 0
    ScrollBar.vertical: ScrollBar {}

    onEditingChanged: dragFrom = -1

    Binding {
        target: view.page
        property: "windowWidth"
        value: view.Window.width
        when: view.page !== null
    }
    Binding {
        target: view.page
        property: "gridWidth"
        value: view.width - 32
        when: view.page !== null
    }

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
            // The last column's spacing lies past the row's end, so `columns` tiles fill it.
            width: view.columns * cellWidth + 0.5
            height: contentHeight
            interactive: false
            cellWidth: view.tileWidth + view.columnSpacing
            cellHeight: view.tileHeight + view.rowSpacing
            model: view.page ? view.page.albums : null

            // Where the picked-up tile would land.
            Rectangle {
                objectName: "albumDropPlace"
                parent: grid.contentItem
                visible: view.dragFrom >= 0
                x: (view.dragTo % view.columns) * grid.cellWidth
                y: Math.floor(view.dragTo / view.columns) * grid.cellHeight
                width: view.tileWidth
                height: view.tileHeight
                radius: 4
                color: Theme.surface
                z: 1
            }

            delegate: Item {
                id: cell
                objectName: view.editing ? "playlistEditAlbum" : "playlistAlbumTile"
                required property int index
                required property var album
                readonly property bool held: view.dragFrom === index && view.dragFrom >= 0
                // The place this tile takes while another is moved: one on or back.
                readonly property int place: {
                    const from = view.dragFrom
                    const to = view.dragTo
                    if (from < 0 || held)
                        return index
                    if (from < to && index > from && index <= to)
                        return index - 1
                    if (to < from && index >= to && index < from)
                        return index + 1
                    return index
                }
                width: view.tileWidth
                height: view.tileHeight
                z: held ? 3 : 2
                transform: Translate {
                    x: (cell.place % view.columns - cell.index % view.columns) * grid.cellWidth
                    y: (Math.floor(cell.place / view.columns)
                        - Math.floor(cell.index / view.columns)) * grid.cellHeight
                    Behavior on x {
                        enabled: view.animateShifts
                        NumberAnimation { duration: 120 }
                    }
                    Behavior on y {
                        enabled: view.animateShifts
                        NumberAnimation { duration: 120 }
                    }
                }

                Item {
                    id: tile
                    width: cell.held ? 200 : cell.width
                    height: cell.held ? 200 / 0.75 : cell.height

                    AlbumTile {
                        anchors.fill: parent
                        album: cell.album
                    }

                    MouseArea {
                        id: hold
                        objectName: "albumDragArea"
                        anchors.fill: parent
                        enabled: view.editing
                        preventStealing: true
                        pressAndHoldInterval: 300
                        drag.target: cell.held ? tile : undefined
                        Accessible.role: Accessible.Grip
                        Accessible.name: "Move " + (cell.album ? cell.album.title : "")
                        onPressAndHold: mouse => {
                            view.animateShifts = true
                            // The copy is carried with the pointer where it was pressed.
                            tile.x = mouse.x - mouse.x * 200 / cell.width
                            tile.y = mouse.y - mouse.y * (200 / 0.75) / cell.height
                            view.dragFrom = cell.index
                            view.dragTo = cell.index
                        }
                        onPositionChanged: {
                            if (!cell.held)
                                return
                            const cx = cell.x + tile.x + tile.width / 2
                            const cy = cell.y + tile.y + tile.height / 2
                            const col = Math.max(0, Math.min(view.columns - 1,
                                                             Math.floor(cx / grid.cellWidth)))
                            const rowAt = Math.max(0, Math.floor(cy / grid.cellHeight))
                            view.dragTo = Math.max(0, Math.min(grid.count - 1,
                                                               rowAt * view.columns + col))
                        }
                        onReleased: drop(true)
                        onCanceled: drop(false)
                        function drop(store) {
                            if (!cell.held)
                                return
                            const from = view.dragFrom
                            const to = view.dragTo
                            view.animateShifts = false
                            view.dragFrom = -1
                            view.dragTo = -1
                            if (store && to >= 0 && to !== from)
                                view.page.moveAlbum(from, to)
                        }
                    }
                }
                // Put back whenever no tile is held, however the drag ended.
                Connections {
                    target: view
                    function onDragFromChanged() {
                        if (view.dragFrom < 0) {
                            tile.x = 0
                            tile.y = 0
                        }
                    }
                }
            }
        }
    }
}
