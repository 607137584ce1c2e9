import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The search page: the search field and the result-type chooser above the matches in five
// sections (albums, tracks, artists, labels, composers). "Find" and the bottom bar's search
// start a fresh search here (Shell.searchActivated).
Page {
    id: page
    objectName: "globalSearchView"
    background: Rectangle { color: Theme.surface }

    readonly property StackView navigator: StackView.view
    readonly property alias searchState: search

    GlobalSearchState { id: search }
    GlobalSearchStyles { id: searchStyles }

    function takeFocusFromField() {
        header.field.focus = false
        list.forceActiveFocus()
    }
    function pushPage(url, properties) {
        takeFocusFromField()
        if (navigator && url.length > 0)
            navigator.push(url, properties)
    }
    function openName(kind, name) {
        pushPage(Shell.pageUrl("albumGrid"), search.namePage(kind, name))
    }

    Connections {
        target: Shell
        function onSearchActivated() {
            if (page.navigator && page.navigator.depth > 1)
                page.navigator.pop(null)
            header.field.clear()
            header.field.forceActiveFocus()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        GlobalSearchHeader {
            id: header
            Layout.fillWidth: true
            Layout.margins: 16
            searchState: search
            navigator: page.navigator
        }

        ListView {
            id: list
            objectName: "globalSearchResults"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}
            activeFocusOnTab: false

            header: Column {
                width: list.width

                EmptyContentMessage {
                    objectName: "noMatches"
                    visible: search.noMatches
                    width: parent.width
                    height: visible ? 160 : 0
                    message: "No matches found."
                }

                GlobalSearchSectionHeader { visible: search.albums.length > 0; title: "Albums" }
                Repeater {
                    model: search.albums
                    delegate: GlobalSearchAlbumRow {
                        required property var modelData
                        width: list.width
                        album: modelData
                        styles: searchStyles
                        onOpened: page.pushPage(Shell.pageUrl("albumView"), { album: modelData })
                        onPlayed: {
                            page.takeFocusFromField()
                            search.playAlbum(modelData)
                        }
                    }
                }
                Item { visible: search.albums.length > 0; width: 1; height: 16 }

                GlobalSearchSectionHeader { visible: search.tracks.length > 0; title: "Tracks" }
                Repeater {
                    model: search.tracks
                    delegate: GlobalSearchTrackRow {
                        required property var modelData
                        width: list.width
                        track: modelData
                        styles: searchStyles
                        onPlayed: {
                            page.takeFocusFromField()
                            search.playTrack(modelData.id)
                        }
                    }
                }
                Item { visible: search.tracks.length > 0; width: 1; height: 16 }

                Repeater {
                    model: [
                        { kind: "artists", title: "Artists", names: search.artists, gap: true },
                        { kind: "labels", title: "Labels", names: search.labels, gap: true },
                        { kind: "composers", title: "Composers", names: search.composers, gap: false }
                    ]
                    delegate: Column {
                        id: section
                        required property var modelData
                        width: list.width
                        visible: modelData.names.length > 0

                        GlobalSearchSectionHeader { title: section.modelData.title }
                        Repeater {
                            model: section.modelData.names
                            delegate: ItemDelegate {
                                required property string modelData
                                objectName: "searchName_" + modelData
                                width: list.width
                                height: 40
                                focusPolicy: Qt.NoFocus
                                text: modelData
                                Accessible.name: modelData
                                contentItem: Text {
                                    textFormat: Text.PlainText
                                    leftPadding: 8
                                    text: parent.text
                                    font: Theme.font("bodyMedium")
                                    color: Theme.onSurface
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    verticalAlignment: Text.AlignVCenter
                                }
                                onClicked: page.openName(section.modelData.kind, modelData)
                            }
                        }
                        Item { visible: section.modelData.gap; width: 1; height: 16 }
                    }
                }
                Item { width: 1; height: 200 }
            }
        }
    }
}
