import QtQuick
import QtQuick.Controls
import Sorvella

// The first page of the library section: scanning, the library folders and a summary of the
// catalogue, in one scrolling column.
Page {
    id: page
    objectName: "libraryScreen"
    title: "Library"
    background: Rectangle { color: Theme.surface }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        Label {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            font: Theme.font("titleLarge", 600, 24)
            color: Theme.onSurface
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: sections.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sections
            x: 16
            y: 16
            width: scroller.width - 32
            LibraryScanSection { width: sections.width }
            LibraryLocationsSection { width: sections.width }
            Item { width: 1; height: 64 }
            LibraryContentSection { width: sections.width }
        }
    }
}
