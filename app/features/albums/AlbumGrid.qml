import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The albums of one filter as a grid of tiles, under a filter field; year headers while
// sorted by year, grouped and unfiltered. The root "Albums" section shows it with its defaults.
//
// `filter` is an AlbumsFilter as a map (AlbumFilters makes the usual ones): its criteria, its
// limit and the sort used until one is chosen in a grid; an empty map lists every album.
Page {
    id: root
    objectName: "albumGrid"
    background: Rectangle { color: Theme.surface }

    property var filter: ({})
    property bool showSortButton: true
    property bool groupByYear: true
    // Off: the filter's own sort, not the one last chosen in a grid.
    property bool useSavedSort: true

    readonly property alias gridModel: grid
    readonly property StackView navigator: StackView.view

    // The surface of every tile's card changes with the theme in one animation for the grid,
    // not one per tile.
    property color tileCardColor: Theme.surfaceContainerLow
    Behavior on tileCardColor { ColorAnimation { duration: 200 } }
    property real tileBorderWidth: Theme.dark ? 1 : 0
    Behavior on tileBorderWidth { NumberAnimation { duration: 200 } }

    title: "Albums"

    AlbumGridModel {
        id: grid
        filter: root.filter
        useSavedSort: root.useSavedSort
        groupByYear: root.groupByYear
        windowWidth: root.Window.width > 0 ? root.Window.width : root.width
        viewWidth: Math.max(0, list.width - 32)
        onShownRowsWanted: lookUpCovers(list.indexAt(20, list.contentY + 1),
                                        list.indexAt(20, list.contentY + list.height - 1))
    }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            AppBarBackButton { navigator: root.navigator }
            Label {
                textFormat: Text.PlainText
                Layout.leftMargin: 16
                Layout.fillWidth: true
                text: root.title
                elide: Text.ElideRight
                font: Theme.font("titleLarge", 600, 24)
                color: Theme.onSurface
            }
            ResponsiveIconButton {
                objectName: "groupByYearButton"
                visible: grid.sortedByYear
                tooltip: "Group by Year"
                code: 0xE935
                selectedCode: 0xEBCC
                selected: grid.groupByYear
                onClicked: grid.groupByYear = !grid.groupByYear
            }
            ResponsiveIconButton {
                objectName: "playRandomAlbumButton"
                tooltip: "Play Random Album"
                code: 0xEB40
                onClicked: grid.playRandomAlbum()
            }
            MusicSortButton {
                objectName: "albumSortButton"
                visible: root.showSortButton
                fields: grid.sortFields
                selectedField: grid.sortField
                sortMode: grid.sortOrder
                onFieldSelected: field => grid.setSort(field)
            }
            Item { implicitWidth: 8 }
        }
    }

    ListView {
        id: list
        objectName: "albumGridRows"
        anchors.fill: parent
        clip: true
        model: grid
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        cacheBuffer: (root.Window.height > 0 ? root.Window.height : 600) + spareRows
        // A fast scroll takes the rows it shows from those it let go above, kept by the list;
        // the first one after the grid opens has none, and would make a page of tiles in one
        // frame. Soon after the rows show, the list makes two pages more in idle time (rows of
        // its cache are made asynchronously), then lets them go, to be kept for that scroll.
        property real spareRows: 0
        readonly property bool rowsShown: count > 0 && height > 0
        property bool sparesMade: false
        onRowsShownChanged: {
            if (!rowsShown || sparesMade)
                return
            sparesMade = true
            sparesWanted.start()
        }
        // Not in the turn that shows the first rows, which has enough to do.
        Timer {
            id: sparesWanted
            interval: 100
            onTriggered: {
                list.spareRows = 2 * list.height
                sparesKept.start()
            }
        }
        Timer {
            id: sparesKept
            interval: 250
            onTriggered: list.spareRows = 0
        }
        ScrollBar.vertical: ScrollBar {}
        onContentYChanged: grid.viewMoved()

        // A new shape (columns, grouping, filter, sort) makes the rows anew: the album that was
        // at the top stays at the top when it is still listed.
        Connections {
            target: grid
            function onModelAboutToBeReset() { grid.holdTop(list.indexAt(20, list.contentY + 1)) }
            function onModelReset() {
                const row = grid.heldTopRow()
                if (row >= 0) list.positionViewAtIndex(row, ListView.Beginning)
            }
        }

        header: SliverFilterField {
            width: ListView.view.width
            onChanged: text => grid.setFilter(text)
        }

        delegate: Item {
            id: row
            // Rows of removed entries (index -1) are only culled: hidden from screen readers too.
            required property int index
            visible: index >= 0
            required property bool header
            required property var year
            required property var albums
            required property var covers
            required property int count
            required property var titles
            required property var artists
            width: ListView.view.width
            height: header ? yearHeader.implicitHeight : tiles.implicitHeight + grid.rowSpacing

            AlbumGridYearHeader {
                id: yearHeader
                visible: row.header
                width: parent.width
                year: row.year
            }
            Row {
                id: tiles
                visible: !row.header
                x: 16
                spacing: grid.columnSpacing
                // A tile per column whatever the row holds, so a row the list reuses (a header,
                // a year's short last row) keeps its tiles and only hands them new albums.
                Repeater {
                    model: grid.columns
                    delegate: AlbumTile {
                        required property int index
                        visible: index < row.count
                        album: visible ? row.albums[index] : null
                        titleText: visible ? row.titles[index] ?? "" : ""
                        artistsText: visible ? row.artists[index] ?? "" : ""
                        coverGiven: true
                        coverSource: visible && index < row.covers.length ? row.covers[index] : ""
                        cardColor: root.tileCardColor
                        borderWidth: root.tileBorderWidth
                        width: grid.tileWidth
                        height: grid.tileWidth / 0.75
                    }
                }
            }
        }
    }
}
