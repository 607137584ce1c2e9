import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The tracks-table page: the controls bar, the header and the rows of every catalogue track
// that the search lets through, in the configured order.
//
// A secondary press on a row opens the track action menu at the pointer (`rowMenuRequested`);
// the tag editor belongs to another screen, which this page asks for through `editTagsRequested`.
Page {
    id: root
    objectName: "tracksTable"
    background: Rectangle { color: root.rowColor }

    // The tracks a row's menu acts on (the selection, or the row's own track when nothing
    // is selected), with the pointer position in this page.
    signal rowMenuRequested(var trackIds, real x, real y)
    // The selected track ids, ascending, for the tag editor.
    signal editTagsRequested(var trackIds)

    // The tag editor opens on this page's navigator.
    onEditTagsRequested: trackIds => {
        if (StackView.view)
            StackView.view.push(TagEditorPages.pageUrl(), { trackIds: trackIds })
        else
            TagEditorPages.open(trackIds)
    }

    readonly property alias tableModel: table
    readonly property int rowHeight: 26
    readonly property int sidePadding: 16
    readonly property int separatorWidth: 21
    // End-aligned cells (times, formats, bit rates) may run into the gap of the separator before
    // them, up to 4 pixels from its line: at the default widths a duration then fits its column.
    readonly property int endCellReach: 6
    readonly property color borderColor: Theme.dark ? "#424242" : "#E0E0E0"
    // A row at rest is drawn in the page's own colour, not left see-through: opaque rows spare
    // the software renderer drawing the page under them and its bookkeeping of what overlaps,
    // which was most of a scrolled frame.
    readonly property color rowColor: Theme.surface
    readonly property color selectedColor: Theme.surfaceContainerHighest
    readonly property color hoverColor: Theme.surfaceContainerLow
    readonly property color textColor: Theme.onSurface
    readonly property color primaryColor: Theme.primary
    readonly property font cellFont: Theme.font("bodySmall")
    readonly property font blankFont: Theme.font("bodySmall", 900)
    readonly property font headerFont: Theme.font("labelMedium", 700)

    // The visible columns as the model describes them, read once for every change rather than
    // by every cell.
    readonly property var shownColumns: table.columns

    // Pixel widths of the visible columns: what is left after the side space and the
    // separators, shared in proportion to the flex widths.
    readonly property var columnWidths: {
        const cols = shownColumns;
        let sum = 0;
        for (const c of cols)
            sum += c.flex;
        const free = Math.max(0, width - 2 * sidePadding - Math.max(0, cols.length - 1) * separatorWidth);
        return cols.map(c => sum > 0 ? free * c.flex / sum : 0);
    }

    // Where each column starts: after the side space, the columns before it and a separator
    // before every column but the first (as the header's row of buttons places them).
    readonly property var columnLefts: {
        const out = [];
        let x = sidePadding;
        for (const w of columnWidths) {
            out.push(x);
            x += w + separatorWidth;
        }
        return out;
    }
    // The rows' cells, laid out once here for all rows: an end-aligned cell after the first
    // reaches into the separator's gap before it.
    function cellReach(i) {
        return i > 0 && shownColumns[i] && shownColumns[i].alignEnd ? endCellReach : 0;
    }
    readonly property var cellLefts: columnLefts.map((x, i) => x - cellReach(i))
    readonly property var cellWidths: columnWidths.map((w, i) => w + cellReach(i))
    readonly property var cellAlignments: shownColumns.map(c => c.alignEnd ? Text.AlignRight : Text.AlignLeft)

    TracksTableModel {
        id: table
        viewWidth: root.width
    }

    // As the first page of a start, the start-up scan waits until the first rows are on screen:
    // it would take the threads that sort them. The page may be made hidden, while the catalogue
    // loads; its rows are on screen once it shows them.
    property bool _delayingScan: false
    function _releaseScanOnceShown() {
        if (!_delayingScan || !table.loaded || !visible)
            return
        _delayingScan = false
        StartupScanGate.releaseAfterNextFrame(root.Window.window)
    }
    Component.onCompleted: {
        _delayingScan = StartupScanGate.delay()
        _releaseScanOnceShown()
    }
    Component.onDestruction: if (_delayingScan) StartupScanGate.resume()
    onVisibleChanged: _releaseScanOnceShown()
    Connections {
        target: table
        enabled: root._delayingScan
        function onLoadedChanged() { root._releaseScanOnceShown() }
    }

    onRowMenuRequested: (trackIds, x, y) => {
        if (trackIds.length === 0)
            return
        if (!rowMenu)
            rowMenu = rowMenuComponent.createObject(root)
        rowMenu.trackIds = trackIds
        rowMenu.openAt(x, y)
    }

    // Made the first time a row asks for it: the page opens sooner without it.
    property TrackActionsMenu rowMenu: null
    Component {
        id: rowMenuComponent
        TrackActionsMenu { objectName: "tracksTableRowMenu" }
    }

    // Press series per row: presses within the double-click time and distance count up.
    property int _seriesRow: -1
    property int _seriesCount: 0
    property double _seriesTime: 0
    property point _seriesPos: Qt.point(0, 0)

    function rowPressed(row, pos) {
        const now = Date.now();
        const near = Math.abs(pos.x - _seriesPos.x) <= Qt.styleHints.mouseDoubleClickDistance
                && Math.abs(pos.y - _seriesPos.y) <= Qt.styleHints.mouseDoubleClickDistance;
        if (row === _seriesRow && near && now - _seriesTime <= Qt.styleHints.mouseDoubleClickInterval)
            _seriesCount += 1;
        else
            _seriesCount = 1;
        _seriesRow = row;
        _seriesTime = now;
        _seriesPos = pos;
        if (_seriesCount === 1)
            table.clickRow(row);
        else if (_seriesCount === 2)
            table.doubleClickRow(row);
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TracksTableControls {
            Layout.fillWidth: true
            table: table
            onEditTagsRequested: ids => root.editTagsRequested(ids)
        }

        TracksTableHeader {
            id: header
            Layout.fillWidth: true
            page: root
        }

        ListView {
            id: list
            objectName: "tracksTableRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: table
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            // Fixed row extent, so the view never measures rows it does not show. The rows
            // beyond the screen come with the frame after the first rows: made with them, they
            // would lengthen the turn that puts the first rows on screen by a third.
            cacheBuffer: _beyondScreen ? root.rowHeight * 10 : 0
            property bool _beyondScreen: false
            Connections {
                target: list.count > 0 && !list._beyondScreen ? list.Window.window : null
                function onFrameSwapped() { list._beyondScreen = true }
            }
            ScrollBar.vertical: ScrollBar {}
            // The page may be made hidden, while the catalogue loads.
            function markFirstRows() {
                if (count > 0 && visible)
                    StartupProbe.markNextFrame(Window.window, "first rows on screen")
            }
            onCountChanged: markFirstRows()
            onVisibleChanged: markFirstRows()

            delegate: TracksTableRow {
                width: ListView.view.width
                page: root
            }

            // The separator lines down the rows shown, each one item for all rows, and their
            // drags. On the list, not on its content: they stay where the columns are while the
            // rows scroll under them, and the wheel over them reaches the list.
            Item {
                parent: list
                z: 1
                width: list.width
                // Down to the last row (the rows are all of one height).
                height: Math.max(0, Math.min(list.height, list.originY + list.count * root.rowHeight - list.contentY))

                // Made per column, not per width, so a drag outlives the resizes it makes.
                Repeater {
                    model: table.columnOrder

                    TracksTableColumnSeparator {
                        required property int index
                        visible: index > 0
                        page: root
                        columnIndex: index - 1
                        x: (root.columnLefts[index] ?? 0) - root.separatorWidth
                        height: parent.height
                    }
                }
            }
        }
    }
}
