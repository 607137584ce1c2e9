import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The classical works of the catalogue (title and composer); a row opens the albums of its
// work, "Play Random Work" plays one performance of a listed work.
Page {
    id: root
    objectName: "worksList"
    background: Rectangle { color: Theme.surface }
    title: "Works"

    readonly property alias listModel: works
    readonly property StackView navigator: StackView.view

    WorksListModel { id: works }

    function open(work, composer) {
        if (navigator)
            navigator.push(String(Qt.resolvedUrl("AlbumGrid.qml")), {
                title: work, filter: AlbumFilters.ofWork(composer, work), showSortButton: false, groupByYear: false
            })
    }

    header: ToolBar {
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
            ResponsiveIconButton {
                objectName: "playRandomWorkButton"
                tooltip: "Play Random Work"
                code: 0xEB40
                onClicked: works.playRandomWork()
            }
            Item { implicitWidth: 8 }
        }
    }

    Label {
        objectName: "noWorksText"
        anchors.centerIn: parent
        visible: works.noWorks
        text: "Tag your classical albums with works for works to appear here."
        font: Theme.font("titleMedium")
        color: Theme.onSurface
    }

    ListView {
        id: list
        objectName: "worksRows"
        anchors.fill: parent
        visible: !works.noWorks
        clip: true
        model: works
        // No current row: the view would give its delegate the focus whenever it is made again
        // (a new filter), taking it from the filter field above the rows as the user types.
        currentIndex: -1
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        header: SliverFilterField {
            width: ListView.view.width
            onChanged: text => works.setFilter(text)
        }

        delegate: ItemDelegate {
            id: row
            objectName: "workRow"
            // Rows of removed entries (index -1) are only culled: hidden from screen readers too.
            required property int index
            visible: index >= 0
            required property string work
            required property string composer
            width: ListView.view.width
            height: 48
            focusPolicy: Qt.NoFocus
            Accessible.name: row.work
            contentItem: ColumnLayout {
                spacing: 0
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row.work
                    elide: Text.ElideRight
                    font: Theme.font("bodyMedium", 500)
                    color: Theme.onSurface
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row.composer
                    elide: Text.ElideRight
                    font: Theme.font("bodyMedium")
                    color: Theme.onSurface
                }
            }
            onClicked: root.open(row.work, row.composer)
        }
    }
}
