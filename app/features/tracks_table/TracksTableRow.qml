import QtQuick

// One row of the tracks table: the visible cells with separators between them. A press
// selects (first of a series) or plays (second); a secondary press asks for the row menu.
Item {
    id: row
    objectName: "tracksTableRow" + index

    required property int index
    required property bool selected
    required property var cells
    property var page

    height: page.rowHeight
    // The list keeps the rows of removed tracks (index -1) only culled from drawing: hidden,
    // or screen readers would still read them out.
    visible: index >= 0

    // A screen reader reads the row as its shown cells.
    Accessible.role: Accessible.Row
    Accessible.name: (row.cells || []).filter(c => c !== undefined && String(c).trim() !== "").join(", ")
    Accessible.selectable: true
    Accessible.selected: row.selected

    Rectangle {
        anchors.fill: parent
        color: row.selected ? page.selectedColor : (pointer.containsMouse ? page.hoverColor : "transparent")
    }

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

    Row {
        x: page.sidePadding
        height: parent.height

        Repeater {
            model: row.page.tableModel.columnOrder

            Row {
                id: cellSlot
                required property int index
                readonly property var modelData: row.page.tableModel.columns[index] ?? {}
                height: row.height

                TracksTableColumnSeparator {
                    visible: cellSlot.index > 0
                    page: row.page
                    columnIndex: cellSlot.index - 1
                }

                Item {
                    width: row.page.columnWidths[cellSlot.index] ?? 0
                    height: row.height

                    Text {
                        objectName: "cell" + cellSlot.modelData.column
                        readonly property string value: row.cells[cellSlot.index] ?? ""
                        readonly property bool blank: value.trim() === ""
                        readonly property real reach: cellSlot.modelData.alignEnd && cellSlot.index > 0
                                                      ? row.page.endCellReach : 0
                        x: -reach
                        width: parent.width + reach
                        height: row.height
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: cellSlot.modelData.alignEnd ? Text.AlignRight : Text.AlignLeft
                        text: blank ? "-" : value
                        font: blank ? row.page.blankFont : row.page.cellFont
                        color: row.page.textColor
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
