import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The values of one album tag kind with the number of albums of each, under a filter field;
// a row opens the albums of its value.
Page {
    id: root
    objectName: "aggregateList"
    background: Rectangle { color: Theme.surface }

    // An AggregateExtractor name, and the kind as a plural lower-case word.
    property string extractor: "allArtists"
    property string kind: "artists"
    readonly property alias listModel: aggregates
    readonly property StackView navigator: StackView.view

    title: kind.length > 0 ? kind[0].toUpperCase() + kind.slice(1) : ""

    AggregateListModel {
        id: aggregates
        extractor: root.extractor
    }

    // The row without a value opens the albums that have no value of the kind.
    function open(value, hasValue) {
        if (navigator)
            navigator.push(String(Qt.resolvedUrl("AlbumGrid.qml")), {
                title: hasValue ? value : "",
                filter: AlbumFilters.ofAggregate(root.extractor, hasValue ? value : null),
                showSortButton: true, groupByYear: false
            })
    }

    header: ToolBar {
        implicitHeight: 48
        background: Rectangle { color: Theme.surface }
        RowLayout {
            anchors.fill: parent
            AppBarBackButton { navigator: root.navigator }
            Label {
                textFormat: Text.PlainText
                Layout.leftMargin: 16
                Layout.fillWidth: true
                text: root.title
                font: Theme.font("titleLarge", 600, 24)
                color: Theme.onSurface
            }
        }
    }

    ListView {
        id: list
        objectName: "aggregateRows"
        anchors.fill: parent
        clip: true
        model: aggregates
        // No current row: the view would give its delegate the focus whenever it is made again
        // (a new filter), taking it from the filter field above the rows as the user types.
        currentIndex: -1
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        header: SliverFilterField {
            width: ListView.view.width
            onChanged: text => aggregates.setFilter(text)
        }

        delegate: ItemDelegate {
            id: row
            objectName: "aggregateRow"
            // Rows of removed entries (index -1) are only culled: hidden from screen readers too.
            required property int index
            visible: index >= 0
            required property string value
            required property bool hasValue
            required property int albumCount
            width: ListView.view.width
            height: 40
            focusPolicy: Qt.NoFocus
            Accessible.name: row.hasValue ? row.value : "~ No " + root.kind + " ~"
            contentItem: RowLayout {
                spacing: 16
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row.hasValue ? row.value : "~ No " + root.kind + " ~"
                    elide: Text.ElideRight
                    font: Theme.font("bodyLarge")
                    color: Theme.onSurface
                }
                Text {
                    textFormat: Text.PlainText
                    text: String(row.albumCount)
                    font: Theme.font("bodyMedium")
                    color: Theme.onSurface
                }
            }
            onClicked: root.open(row.value, row.hasValue)
        }
    }
}
