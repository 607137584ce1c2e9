import QtQuick
import QtQuick.Layouts
import Sorvella

// A table without an outer border and with a thin line between rows: the first column takes
// the width left over, the others are as wide as their contents.
GridLayout {
    id: table

    // Rows of cells, each {text, right (bool), padded (bool)}.
    property var rows: []
    readonly property int columnCount: rows.length > 0 ? rows[0].length : 1

    columns: columnCount
    rowSpacing: 0
    columnSpacing: 0

    // The cells row by row, a line after each row but the last.
    readonly property var items: {
        const out = []
        for (let r = 0; r < rows.length; ++r) {
            for (let c = 0; c < rows[r].length; ++c)
                out.push({ line: false, column: c, row: r, cell: rows[r][c] })
            if (r < rows.length - 1)
                out.push({ line: true, column: 0, row: r, cell: null })
        }
        return out
    }

    Repeater {
        model: table.items
        delegate: Loader {
            required property var modelData
            Layout.columnSpan: modelData.line ? table.columnCount : 1
            Layout.fillWidth: modelData.line || modelData.column === 0
            Layout.alignment: !modelData.line && modelData.cell.right ? Qt.AlignRight : Qt.AlignLeft
            sourceComponent: modelData.line ? line : cell

            Component {
                id: line
                Rectangle {
                    implicitHeight: 1
                    color: Theme.withAlpha(Theme.onSurface, 0.1)
                }
            }
            Component {
                id: cell
                LibraryStatsCell {
                    objectName: table.objectName + "Cell_" + modelData.row + "_" + modelData.column
                    text: modelData.cell.text
                    padded: modelData.cell.padded
                    horizontalAlignment: modelData.cell.right ? Text.AlignRight : Text.AlignLeft
                }
            }
        }
    }
}
