import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The page of one album: cover, title and artists, play buttons, the tracks by disc and work
// with a checkbox selection for the track menu and the tag editor, the album's tags as links,
// its figures and the other albums of its artists. "Album not found." while the catalogue
// holds no album of its key.
Item {
    id: root
    objectName: "albumView"

    property var album
    readonly property StackView navigator: StackView.view
    readonly property bool wide: (Window.width > 0 ? Window.width : width) >= 600
    readonly property alias pageState: albumState
    readonly property alias trackList: list

    AlbumViewState {
        id: albumState
        album: root.album
    }

    function editTags() {
        const ids = albumState.tracksForAction
        if (ids.length === 0)
            return
        if (navigator)
            navigator.push(TagEditorPages.pageUrl(), { trackIds: ids })
        else
            TagEditorPages.open(ids)
    }

    NotFoundScreen {
        anchors.fill: parent
        visible: !albumState.found
        navigator: root.navigator
    }

    Page {
        id: page
        anchors.fill: parent
        visible: albumState.found
        background: Rectangle { color: Theme.surface }

        header: ToolBar {
            background: Rectangle { color: Theme.surface }
            RowLayout {
                anchors.fill: parent
                spacing: 0
                AppBarBackButton { navigator: root.navigator }
                Label {
                    textFormat: Text.PlainText
                    objectName: "albumViewBarTitle"
                    Layout.leftMargin: 16
                    Layout.fillWidth: true
                    text: root.wide ? "" : albumState.title
                    elide: Text.ElideRight
                    font: Theme.font("titleLarge", 700)
                    color: Theme.onSurface
                }
                ResponsiveIconButton {
                    objectName: "editTagsButton"
                    tooltip: "Edit tags"
                    code: 0xE745
                    onClicked: root.editTags()
                }
                ResponsiveIconButton {
                    objectName: "searchArtButton"
                    tooltip: "Search art"
                    code: 0xE43F
                    // The chosen image is embedded into every track of the album.
                    onClicked: CoverArtPages.searchArt(albumState.current.keyArtist, albumState.current.keyAlbum,
                                                       albumState.trackIds)
                }
                Item { implicitWidth: 8 }
            }
        }

        ListView {
            id: list
            objectName: "albumViewRows"
            anchors.fill: parent
            clip: true
            model: albumState.rows
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            // The head block grows as its cover and texts load: a page shown from its top stays
            // at its top rather than where the first row was. A page scrolled away (by wheel,
            // drag, scroll bar or keys) stays where it is through any change.
            property bool atTop: true
            onContentYChanged: atTop = contentY - originY < 1
            onOriginYChanged: if (atTop) positionViewAtBeginning()

            header: Item {
                width: ListView.view.width
                implicitHeight: head.implicitHeight + (root.wide ? 16 : 0)

                MouseArea {
                    anchors.fill: parent
                    onClicked: albumState.clearSelection()
                }
                Loader {
                    id: head
                    x: 16
                    width: parent.width - 32
                    sourceComponent: root.wide ? wideHead : narrowHead
                }
            }

            // Wide: the cover beside the header, the footer and the controls, 1 : 3.
            Component {
                id: wideHead
                Item {
                    id: wide
                    readonly property real columnWidth: (width - 16) / 4
                    implicitHeight: Math.max(wideHero.height, wideText.implicitHeight)
                    AlbumViewHero {
                        id: wideHero
                        width: wide.columnWidth
                        pageState: albumState
                    }
                    ColumnLayout {
                        id: wideText
                        x: wide.columnWidth + 16
                        width: wide.columnWidth * 3
                        height: wide.height
                        spacing: 0
                        AlbumViewHeader { Layout.fillWidth: true; pageState: albumState }
                        Item { Layout.preferredHeight: 24 }
                        AlbumViewFooter { Layout.fillWidth: true; pageState: albumState }
                        Item { Layout.fillHeight: true }
                        Item { Layout.preferredHeight: 16 }
                        AlbumViewControls { Layout.fillWidth: true; pageState: albumState; narrow: false }
                    }
                }
            }

            // Narrow: the cover over the controls and the header.
            Component {
                id: narrowHead
                ColumnLayout {
                    spacing: 8
                    AlbumViewHero { Layout.fillWidth: true; Layout.preferredHeight: width; pageState: albumState }
                    AlbumViewControls { Layout.fillWidth: true; pageState: albumState; narrow: true }
                    AlbumViewHeader {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        pageState: albumState
                    }
                }
            }

            delegate: Item {
                id: entry
                required property int index
                required property string kind
                required property var trackId
                required property int position
                required property string title
                required property string subtitle
                required property var trackNumber
                required property string duration
                required property int stars
                required property string comment
                required property var discNumber
                required property string work
                required property string composer
                required property string workDuration
                required property var workTrackIds
                required property bool selected

                width: ListView.view.width
                height: (shown.item ? shown.item.implicitHeight : 0) + (divider.visible ? 1 : 0)

                Loader {
                    id: shown
                    width: parent.width
                    sourceComponent: entry.kind === "track" ? trackRow : entry.kind === "disc" ? discRow : workRow
                }
                TrackDivider {
                    id: divider
                    visible: entry.index < list.count - 1
                    anchors.bottom: parent.bottom
                    x: 16
                    width: parent.width - 32
                }

                Component {
                    id: trackRow
                    AlbumViewTrackTile {
                        trackId: entry.trackId
                        position: entry.position
                        trackNumber: entry.trackNumber
                        trackTitle: entry.title
                        subtitle: entry.subtitle
                        duration: entry.duration
                        stars: entry.stars
                        comment: entry.comment
                        selected: entry.selected
                        anySelected: albumState.selectedCount > 0
                        albumTrackIds: albumState.trackIds
                        onSelectionToggled: albumState.toggleTrackSelection(entry.trackId)
                        onPlayRequested: albumState.playFromTrack(entry.trackId)
                    }
                }
                Component {
                    id: discRow
                    AlbumViewDiskHeader {
                        discNumber: entry.discNumber
                        onPressed: albumState.clearSelection()
                    }
                }
                Component {
                    id: workRow
                    AlbumViewWorkHeader {
                        work: entry.work
                        composer: entry.composer
                        duration: entry.workDuration
                        trackIds: entry.workTrackIds
                        collapsed: albumState.collapseWorks
                        onChevronClicked: albumState.toggleWorkCollapse()
                        onPlayRequested: albumState.playWork(entry.work)
                    }
                }
            }

            footer: Item {
                width: ListView.view.width
                implicitHeight: tail.implicitHeight + 32

                MouseArea {
                    anchors.fill: parent
                    onClicked: albumState.clearSelection()
                }
                ColumnLayout {
                    id: tail
                    x: 16
                    width: parent.width - 32
                    spacing: 0
                    Loader {
                        active: !root.wide
                        visible: active
                        Layout.fillWidth: true
                        Layout.topMargin: 24
                        Layout.bottomMargin: 16
                        sourceComponent: AlbumViewFooter { pageState: albumState }
                    }
                    AlbumViewMetadata {
                        Layout.fillWidth: true
                        Layout.topMargin: root.wide ? 16 : 0
                        pageState: albumState
                    }
                    Text {
                        visible: albumState.relatedAlbums.length > 0
                        Layout.topMargin: 32
                        text: "Related Albums"
                        font: Theme.font("titleMedium", 700)
                        color: Theme.onSurface
                    }
                    RelatedAlbumsSection {
                        visible: albumState.relatedAlbums.length > 0
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        albums: albumState.relatedAlbums
                        narrow: !root.wide
                    }
                }
            }
        }
    }
}
