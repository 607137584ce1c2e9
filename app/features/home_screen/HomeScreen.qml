import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// "Home": the sections the user chose, in the chosen order, each a header over its albums,
// collections or tracks; an invitation to set up the library while the catalogue is empty.
Page {
    id: root
    objectName: "homeScreen"
    title: "Home"
    background: Rectangle { color: Theme.surface }

    readonly property alias homeState: home
    readonly property StackView navigator: StackView.view

    HomeScreenState { id: home }

    // Sections and tiles just outside the window are made once every strip made so far shows its
    // albums (the strips in the window): the first screen does not wait for them.
    property int stripsLoading: 0
    property bool firstScreenShown: false
    function stripLoaded() {
        stripsLoading -= 1
        Qt.callLater(root.checkFirstScreen)
    }
    // Called after the sections in view are made (all in one go), and as strips load.
    function checkFirstScreen() {
        if (stripsLoading === 0)
            firstScreenShown = true
    }
    readonly property int aheadBuffer: firstScreenShown ? 320 : 0

    function setupLibrary() {
        if (Shell.windowWidth >= 600) {
            Shell.selectKey("library")
        } else {
            Shell.selectKey("more")
            Shell.pushView(Shell.pageUrl("library"))
        }
    }

    function openSection(section) {
        if (!navigator)
            return
        if (section.body === "collections")
            navigator.push(Shell.pageUrl("collections"))
        else if (section.body === "tracks")
            Shell.selectKey("tracks")
        else
            navigator.push(Shell.pageUrl("albumGrid"), {
                title: section.title, filter: home.albumFilter(section.name),
                showSortButton: false, groupByYear: false, useSavedSort: false
            })
    }

    header: TitledAppBar {
        visible: home.status === "sections"
        title: root.title
        ResponsiveIconButton {
            objectName: "homePlayRandomAlbum"
            tooltip: "Play Random Album"
            code: 0xEB40
            onClicked: home.playRandomAlbum()
        }
        ResponsiveIconButton {
            objectName: "homeSettingsButton"
            tooltip: "Home Settings"
            code: 0xE8B8
            onClicked: if (root.navigator)
                root.navigator.push(Qt.resolvedUrl("HomeScreenSectionEditor.qml").toString())
        }
    }

    FullScreenBusyIndicator {
        anchors.fill: parent
        visible: home.status === "loading"
    }

    Loader {
        anchors.fill: parent
        anchors.margins: 32
        active: home.status === "noLibrary"
        sourceComponent: HomeScreenNoLibraryView {
            scanning: home.scanning
            scanMessage: home.scanMessage
            onSetupRequested: root.setupLibrary()
        }
    }

    ListView {
        id: sections
        objectName: "homeSections"
        anchors.fill: parent
        visible: home.status === "sections"
        model: visible ? home.sections : []
        // Sections scrolled out of the page stay out of the app bar and the menu bar above it;
        // the strips inside may still draw past their own edges.
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        cacheBuffer: root.aheadBuffer
        ScrollBar.vertical: ScrollBar {}
        footer: Item { width: 1; height: 32 }

        // Placed by hand: a column would take its height only when it lays out, after the list
        // has placed it, so the list would make every section at once as if they all fitted.
        delegate: Item {
            id: entry
            required property var modelData
            width: ListView.view.width
            height: sectionHeader.height + sectionBody.height
            Component.onCompleted: Qt.callLater(root.checkFirstScreen)

            HomeScreenSectionHeader {
                id: sectionHeader
                width: entry.width
                title: entry.modelData.title
                onTapped: root.openSection(entry.modelData)
            }
            Loader {
                id: sectionBody
                y: sectionHeader.height
                width: entry.width
                sourceComponent: entry.modelData.body === "albums" ? albumBody
                               : entry.modelData.body === "collections" ? playlistsBody
                               : tracksBody

                Component {
                    id: albumBody
                    HomeScreenAlbumSection {
                        section: entry.modelData.name
                        emptyText: entry.modelData.emptyText
                        aheadBuffer: root.aheadBuffer
                        // Counted while its albums load, also when it goes before they came.
                        property bool counted: false
                        Component.onCompleted: if (!albumsModel.loaded) {
                            counted = true
                            root.stripsLoading += 1
                        }
                        onLoadedOnce: if (counted) {
                            counted = false
                            root.stripLoaded()
                        }
                        Component.onDestruction: if (counted) {
                            counted = false
                            root.stripLoaded()
                        }
                    }
                }
                Component {
                    id: playlistsBody
                    HomeScreenPlaylistsSection { navigator: root.navigator }
                }
                Component {
                    id: tracksBody
                    HomeScreenTracksSection { section: entry.modelData.name }
                }
            }
        }
    }
}
