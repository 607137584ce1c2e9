import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The collection as a list under its header. A click plays the collection from that row.
// While editing, the same rows show a remove button and a handle that drags the row to
// another place; the rows between make room while it moves.
ListView {
    id: list
    objectName: "playlistTrackList"

    property PlaylistPageState page
    property bool editing: false
    property Component headerComponent

    // The row being dragged and the place it would take; -1 when none is.
    property int dragFrom: -1
    property int dragTo: -1
    // Off while a drop settles, so the rows do not slide back over their new places.
    property bool animateShifts: true
    readonly property real editRowHeight: 48

    clip: true
    boundsBehavior: Flickable.DragOverBounds
    interactive: dragFrom < 0
    ScrollBar.vertical: ScrollBar {}
    model: page ? page.tracks : null

    // A drag ends when editing does, so no row stays lifted.
    onEditingChanged: dragFrom = -1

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

    delegate: Item {
        id: row
        objectName: list.editing ? "playlistEditRow" : "playlistTrackRow"
        required property int index
        required property var trackId
        required property string title
        required property string artist
        required property string duration
        required property var media
        readonly property bool lifted: list.dragFrom === index && list.dragFrom >= 0
        // Where the lifted row would go moves the rows between by one place.
        readonly property real shift: {
            const from = list.dragFrom
            const to = list.dragTo
            if (from < 0 || lifted)
                return 0
            if (from < to && index > from && index <= to)
                return -height
            if (to < from && index >= to && index < from)
                return height
            return 0
        }

        width: ListView.view.width
        height: list.editing ? list.editRowHeight : 56
        z: lifted ? 2 : 0
        transform: Translate {
            y: row.shift
            Behavior on y {
                enabled: list.animateShifts
                NumberAnimation { duration: 120 }
            }
        }

        ItemDelegate {
            id: body
            width: row.width
            height: row.height
            focusPolicy: Qt.NoFocus
            hoverEnabled: !list.editing
            Accessible.name: row.title
            Accessible.role: list.editing ? Accessible.ListItem : Accessible.Button
            onClicked: {
                if (!list.editing)
                    list.page.playFrom(row.index)
            }
            background: Rectangle {
                color: row.lifted ? Theme.surfaceContainerHigh
                     : body.hovered ? Theme.surfaceContainerLow : "transparent"
            }
            topPadding: list.editing ? 4 : 8
            bottomPadding: list.editing ? 4 : 8
            leftPadding: list.editing ? 8 : 16
            rightPadding: list.editing ? 8 : 16

            contentItem: RowLayout {
                spacing: list.editing ? 12 : 16
                ToolButton {
                    objectName: "removeTrackButton"
                    visible: list.editing
                    focusPolicy: Qt.NoFocus
                    Accessible.name: "Remove " + row.title
                    contentItem: SymbolIcon { code: 0xE5CD; size: 20 }
                    onClicked: list.page.removeTrack(row.trackId)
                }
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
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: list.editing ? Theme.font("bodyLarge") : Theme.font("bodyLarge", 600)
                        color: Theme.onSurface
                    }
                    Text {
                        visible: !list.editing
                        Layout.fillWidth: true
                        text: row.artist
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.font("bodyMedium", 600)
                        color: Theme.lighterTextGray
                    }
                }
                Text {
                    visible: !list.editing
                    text: row.duration
                    textFormat: Text.PlainText
                    font: Theme.font("bodyMedium")
                    color: Theme.onSurfaceVariant
                }
                TrackActionsMenuAnchor {
                    visible: !list.editing
                    trackIds: [row.trackId]
                }
                SymbolIcon {
                    objectName: "dragHandle"
                    visible: list.editing
                    code: 0xE945
                    size: 20
                    color: Theme.onSurfaceVariant
                    Accessible.role: Accessible.Grip
                    Accessible.name: "Move " + row.title
                    MouseArea {
                        id: handle
                        anchors.fill: parent
                        anchors.margins: -8
                        enabled: list.editing
                        cursorShape: Qt.OpenHandCursor
                        preventStealing: true
                        drag.target: body
                        drag.axis: Drag.YAxis
                        drag.threshold: 2
                        drag.minimumY: -row.index * row.height
                        drag.maximumY: (list.count - 1 - row.index) * row.height
                        onPressed: {
                            list.animateShifts = true
                            list.dragFrom = row.index
                            list.dragTo = row.index
                        }
                        onPositionChanged: {
                            if (list.dragFrom !== row.index)
                                return
                            // Every row is as tall while editing: the place is the row under
                            // the lifted row's middle.
                            const middle = row.index + 0.5 + body.y / row.height
                            list.dragTo = Math.max(0, Math.min(list.count - 1,
                                                               Math.floor(middle)))
                        }
                        onReleased: drop(true)
                        onCanceled: drop(false)
                        function drop(store) {
                            const from = list.dragFrom
                            const to = list.dragTo
                            list.animateShifts = false
                            list.dragFrom = -1
                            list.dragTo = -1
                            body.y = 0
                            if (store && from === row.index && to >= 0 && to !== from)
                                list.page.moveTrack(from, to > from ? to + 1 : to)
                        }
                    }
                }
            }
        }
        // A lifted row that loses its editing (or the page) leaves nothing over the list.
        Connections {
            target: list
            function onDragFromChanged() {
                if (list.dragFrom < 0)
                    body.y = 0
            }
        }
    }
}
