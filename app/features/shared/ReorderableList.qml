import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Sorvella

// A list whose rows are moved by dragging their handle (and only the handle). While a row is
// dragged the others make room for it; when it is let go, `moved` reports its old index and
// its new one counted in the list before the move, so a row dropped below its old place comes
// one too high (the model takes that into account).
//
// `rowContent` draws the start of a row; it is given `row` (the model's roles of that row).
ListView {
    id: list

    property var sourceModel
    property Component rowContent
    property real rowHeight: 56
    // The role whose text names a row to a screen reader ("Move Home").
    property string nameRole: "title"
    signal moved(int oldIndex, int newIndex)

    readonly property string dragKey: "reorderableRow" + list

    clip: true
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: ScrollBar {}
    interactive: !dragging
    property bool dragging: false

    model: DelegateModel {
        id: visual
        model: list.sourceModel
        delegate: DropArea {
            id: slot
            objectName: "reorderableSlot"
            required property int index
            required property var model
            readonly property int visualIndex: DelegateModel.itemsIndex
            readonly property string rowName: model[list.nameRole] ?? ""
            width: list.width
            height: list.rowHeight
            keys: [list.dragKey]
            onEntered: drag => visual.items.move(drag.source.visualIndex, slot.visualIndex)

            Rectangle {
                id: content
                objectName: "reorderableRow"
                readonly property int visualIndex: slot.visualIndex
                width: slot.width
                height: slot.height
                color: handle.active ? Theme.surfaceContainerHigh : Theme.surface
                Drag.active: handle.active
                Drag.source: content
                Drag.keys: [list.dragKey]
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2
                states: State {
                    when: handle.active
                    ParentChange { target: content; parent: list }
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 16
                    Loader {
                        Layout.fillWidth: true
                        sourceComponent: list.rowContent
                        onLoaded: item.row = Qt.binding(() => slot.model)
                    }
                    SymbolIcon {
                        objectName: "dragHandle"
                        code: 0xE25D
                        size: 24
                        color: Theme.onSurfaceVariant
                        Accessible.role: Accessible.Grip
                        Accessible.name: "Move " + slot.rowName
                        MouseArea {
                            id: handle
                            readonly property bool active: drag.active
                            property int from: -1
                            anchors.fill: parent
                            anchors.margins: -8
                            cursorShape: active ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                            drag.target: content
                            drag.axis: Drag.YAxis
                            // The list would take the vertical drag for its own scrolling.
                            preventStealing: true
                            onPressed: from = slot.index
                            onActiveChanged: {
                                list.dragging = active
                                if (active)
                                    return
                                // The row goes back into its slot when the state ends.
                                const to = slot.visualIndex
                                if (from >= 0 && to !== from)
                                    list.moved(from, to > from ? to + 1 : to)
                                from = -1
                            }
                        }
                    }
                }
            }
        }
    }
}
