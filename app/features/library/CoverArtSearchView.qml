import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// "Search Cover Art": the covers the web services know for an album, two to a row. A tap on a
// cover downloads it and closes the page with its bytes (`finished`); the back button leaves
// without a result.
Page {
    id: page
    objectName: "coverArtSearchView"

    // The album key's artist (empty for a compilation) and album, lower-cased.
    property string artist
    property string album

    // The page's result: the image bytes of the chosen cover.
    signal finished(var bytes)

    background: Rectangle { color: Theme.surface }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 0
            AppBarBackButton {
                navigator: page.StackView.view
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                text: "Search Cover Art"
                font: Theme.font("titleLarge")
                color: Theme.onSurface
                elide: Text.ElideRight
            }
        }
    }

    CoverArtSearchState {
        id: search
        artist: page.artist
        album: page.album
        onPicked: (bytes) => {
            page.finished(bytes)
            const view = page.StackView.view
            if (view && view.currentItem === page) view.pop()
        }
    }
    Component.onCompleted: search.start()

    GridView {
        id: grid
        objectName: "coverArtSearchGrid"
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        cellWidth: width / 2
        cellHeight: cellWidth
        model: search.covers
        delegate: Item {
            id: tile
            required property var modelData
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight

            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                radius: 4
                color: Theme.surfaceContainerLow
                clip: true
                Image {
                    anchors.fill: parent
                    source: tile.modelData.small
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    Accessible.role: Accessible.Button
                    Accessible.name: "Cover " + (tile.index + 1)
                    Accessible.onPressAction: search.pickCover(tile.index)
                    onClicked: search.pickCover(tile.index)
                }
            }
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "coverArtSearchMessage"
        anchors.centerIn: parent
        visible: search.message.length > 0
        text: search.message
        font: Theme.font("titleMedium")
        color: Theme.onSurface
    }

    FullScreenBusyIndicator {
        anchors.fill: parent
        visible: search.message.length === 0 && search.loading
    }
}
