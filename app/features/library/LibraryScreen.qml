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

    // Opened from the home page in a narrow window, the screen lies on the "More" section's
    // navigator: its app bar then leads back.
    header: TitledAppBar {
        title: page.title
        navigator: page.StackView.view
        background: Rectangle { color: Theme.surface }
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
