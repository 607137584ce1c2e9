import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The collection's picture beside (in wide windows) or above its title, "Play" and "Shuffle".
Item {
    id: header
    objectName: "playlistViewHeader"

    property PlaylistPageState page
    readonly property bool wide: Window.width >= 600

    implicitHeight: layout.implicitHeight

    GridLayout {
        id: layout
        width: header.width
        columns: header.wide ? 2 : 1
        columnSpacing: 16
        rowSpacing: 16

        PlaylistHeaderImage {
            page: header.page
            Layout.preferredWidth: header.wide ? 208 : header.width
            Layout.preferredHeight: Layout.preferredWidth
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom | Qt.AlignLeft
            spacing: 16

            PlaylistTitleField {
                page: header.page
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "playAllButton"
                    text: "Play"
                    Accessible.name: text
                    highlighted: true
                    focusPolicy: Qt.NoFocus
                    leftPadding: 16
                    contentItem: RowLayout {
                        spacing: 8
                        SymbolIcon { code: 0xE037; filled: true; size: 20; color: Theme.onPrimary }
                        Text { text: "Play"; color: Theme.onPrimary; font: Theme.font("labelLarge") }
                    }
                    onClicked: header.page.playAll()
                }
                Button {
                    objectName: "shuffleAllButton"
                    text: "Shuffle"
                    Accessible.name: text
                    highlighted: true
                    focusPolicy: Qt.NoFocus
                    leftPadding: 16
                    contentItem: RowLayout {
                        spacing: 8
                        SymbolIcon { code: 0xE043; filled: true; size: 20; color: Theme.onPrimary }
                        Text { text: "Shuffle"; color: Theme.onPrimary; font: Theme.font("labelLarge") }
                    }
                    onClicked: header.page.shuffleAll()
                }
            }
        }
    }
}
