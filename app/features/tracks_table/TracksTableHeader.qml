import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import Sorvella

// The header: a button per visible column with separators between them. A tap on a button
// sorts; a press held for 500 ms drags the column onto another one; a secondary press
// anywhere opens the column chooser at the pointer.
Item {
    id: header
    objectName: "tracksTableHeader"
    property var page
    readonly property var table: page.tableModel

    // The column being dragged and the one under the pointer, or -1.
    property int draggedColumn: -1
    property int dropColumn: -1
    property string draggedLabel: ""

    implicitHeight: page.rowHeight + 1

    function columnAt(sceneX, sceneY) {
        for (let i = 0; i < buttons.count; ++i) {
            const b = buttons.itemAt(i);
            if (!b)
                continue;
            const p = b.button.mapFromItem(null, sceneX, sceneY);
            if (p.x >= 0 && p.x < b.button.width && p.y >= 0 && p.y < b.button.height)
                return b.column;
        }
        return -1;
    }

    // Secondary press anywhere on the header, primary taps outside the buttons close it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            if (mouse.button === Qt.RightButton) {
                chooser.made = true;
                chooser.popup(mouse.x, mouse.y);
            } else
                chooser.close();
        }
    }

    Item {
        height: header.page.rowHeight

        Repeater {
            id: buttons
            model: header.table.columnOrder

            // Placed where the page lays out the rows' cells, so that a resize moves a button
            // and the cells under it in the same step.
            Row {
                id: slot
                required property int index
                readonly property var modelData: header.page.shownColumns[index] ?? {}
                readonly property int column: modelData.column ?? -1
                readonly property alias button: button
                x: (header.page.columnLefts[index] ?? 0) - (index > 0 ? header.page.separatorWidth : 0)
                height: header.page.rowHeight

                TracksTableColumnSeparator {
                    visible: slot.index > 0
                    page: header.page
                    columnIndex: slot.index - 1
                }

                Item {
                    id: button
                    objectName: "tracksTableHeaderButton" + slot.modelData.column
                    width: header.page.columnWidths[slot.index] ?? 0
                    height: header.page.rowHeight
                    // A click sorts by the column: a control of its own for screen readers.
                    Accessible.role: Accessible.ColumnHeader
                    Accessible.name: slot.modelData.label ?? ""
                    Accessible.onPressAction: header.table.clickHeader(slot.column)

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: slot.modelData.alignEnd ? parent.right : undefined
                        anchors.left: slot.modelData.alignEnd ? undefined : parent.left
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            // End-aligned labels may use the separator's gap before them, as
                            // their cells do.
                            readonly property real reach: slot.modelData.alignEnd && slot.index > 0
                                                          ? header.page.endCellReach : 0
                            objectName: "headerLabel" + slot.modelData.column
                            width: Math.min(implicitWidth,
                                            button.width + reach - (arrow.visible ? arrow.width + 2 : 0))
                            text: slot.modelData.label ?? ""
                            font: header.page.headerFont
                            elide: Text.ElideRight
                            color: header.dropColumn === slot.column && header.draggedColumn !== slot.column
                                   ? header.page.primaryColor : header.page.textColor
                        }
                        SymbolIcon {
                            id: arrow
                            visible: slot.modelData.sortArrow !== ""
                            objectName: "sortArrow" + slot.modelData.column
                            code: slot.modelData.sortArrow === "up" ? 0xE5D8 : 0xE5DB
                            size: 14
                            color: header.page.textColor
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        // The list around the table must not take a column's drag as a flick.
                        preventStealing: true
                        pressAndHoldInterval: 500
                        onClicked: header.table.clickHeader(slot.column)
                        onPressAndHold: mouse => {
                            header.draggedColumn = slot.column;
                            header.draggedLabel = slot.modelData.label;
                            const p = mapToItem(header, mouse.x, mouse.y);
                            dragImage.x = p.x - dragImage.width / 2;
                            dragImage.y = p.y - dragImage.height / 2;
                        }
                        onPositionChanged: mouse => {
                            if (header.draggedColumn < 0)
                                return;
                            const p = mapToItem(header, mouse.x, mouse.y);
                            dragImage.x = p.x - dragImage.width / 2;
                            dragImage.y = p.y - dragImage.height / 2;
                            const s = mapToItem(null, mouse.x, mouse.y);
                            header.dropColumn = header.columnAt(s.x, s.y);
                        }
                        onReleased: mouse => {
                            if (header.draggedColumn < 0)
                                return;
                            const s = mapToItem(null, mouse.x, mouse.y);
                            const target = header.columnAt(s.x, s.y);
                            const dragged = header.draggedColumn;
                            header.draggedColumn = -1;
                            header.dropColumn = -1;
                            if (target >= 0)
                                header.table.dropColumn(dragged, target);
                        }
                        onCanceled: {
                            header.draggedColumn = -1;
                            header.dropColumn = -1;
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: header.page.borderColor
    }

    // The drag image: the dragged column's label on a raised surface, at the pointer.
    Pane {
        id: dragImage
        visible: header.draggedColumn >= 0
        z: 10
        padding: 8
        M.Material.elevation: 2
        background: Rectangle {
            color: Theme.surfaceContainerLow
            radius: 4
        }
        Text {
            textFormat: Text.PlainText
            text: header.draggedLabel
            font: header.page.headerFont
            color: Theme.onSurface
        }
    }

    Menu {
        id: chooser
        objectName: "tracksTableColumnChooser"
        // Its entries are made the first time it opens: the page opens sooner without them.
        property bool made: false
        Repeater {
            model: chooser.made ? header.table.chooserColumns : []
            MenuItem {
                required property var modelData
                objectName: "chooserItem" + modelData.column
                text: modelData.label
                onTriggered: header.table.toggleColumn(modelData.column)
                contentItem: Row {
                    spacing: 8
                    Label {
                        textFormat: Text.PlainText
                        text: modelData.label
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    SymbolIcon {
                        objectName: "chooserCheck" + modelData.column
                        visible: modelData.shown
                        code: 0xE5CA
                        size: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
