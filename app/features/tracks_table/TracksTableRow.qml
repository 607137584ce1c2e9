import QtQuick

// One row of the tracks table: a text per visible column, where the page's layout puts it. A
// press selects (first of a series) or plays (second); a secondary press asks for the row menu.
// The separator lines between the cells, and their drags, belong to the list, not to its rows:
// a row is made at every scroll step, and the fewer items it has, the sooner it shows.
Rectangle {
    id: row
    objectName: "tracksTableRow" + index

    required property int index
    required property bool selected
    required property var cells
    property var page

    height: page.rowHeight
    color: row.selected ? page.selectedColor : (pointer.containsMouse ? page.hoverColor : page.rowColor)
    // The list keeps the rows of removed tracks (index -1) only culled from drawing: hidden,
    // or screen readers would still read them out.
    visible: index >= 0

    // A screen reader reads the row as its shown cells.
    Accessible.role: Accessible.Row
    Accessible.name: (row.cells || []).filter(c => c !== undefined && String(c).trim() !== "").join(", ")
    Accessible.selectable: true
    Accessible.selected: row.selected

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            if (mouse.button === Qt.RightButton) {
                const p = mapToItem(row.page, mouse.x, mouse.y);
                row.page.rowMenuRequested(row.page.tableModel.menuTrackIds(row.index), p.x, p.y);
                return;
            }
            row.page.rowPressed(row.index, mapToItem(row.page, mouse.x, mouse.y));
        }
    }

    Repeater {
        model: row.page.tableModel.columnOrder

        Text {
            required property int index
            required property int modelData
            readonly property string value: row.cells[index] ?? ""
            readonly property bool blank: value.trim() === ""
            objectName: "cell" + modelData
            x: row.page.cellLefts[index] ?? 0
            width: row.page.cellWidths[index] ?? 0
            height: row.height
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: row.page.cellAlignments[index] ?? Text.AlignLeft
            text: blank ? "-" : value
            font: blank ? row.page.blankFont : row.page.cellFont
            color: row.page.textColor
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
}
