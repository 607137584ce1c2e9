import QtQuick

// The 21-pixel separator between two columns: a 1-pixel line in the middle. Dragging it
// sideways resizes the column on its left against the one on its right, one call per move.
Item {
    id: separator
    property var page
    // The column on the left of this separator.
    property int columnIndex: 0

    width: page.separatorWidth
    height: page.rowHeight

    Rectangle {
        x: 10
        width: 1
        height: parent.height
        color: separator.page.borderColor
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.SplitHCursor
        preventStealing: true
        property real lastX: 0
        onPressed: mouse => lastX = mapToItem(null, mouse.x, 0).x
        onPositionChanged: mouse => {
            const x = mapToItem(null, mouse.x, 0).x;
            const dx = x - lastX;
            lastX = x;
            if (dx !== 0)
                separator.page.tableModel.resizeColumn(separator.columnIndex, dx);
        }
    }
}
