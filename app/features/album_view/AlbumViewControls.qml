import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// "Play" and "Shuffle" for the whole album, and the track menu for the page's action tracks
// (the selection, else all). Empty for an album without tracks.
RowLayout {
    id: controls
    objectName: "albumViewControls"

    property var pageState: null
    property bool narrow: false

    visible: pageState !== null && pageState.trackCount > 0
    spacing: 8

    Button {
        objectName: "albumPlayButton"
        text: "Play"
        highlighted: true
        focusPolicy: Qt.NoFocus
        Accessible.name: text
        contentItem: Row {
            spacing: 8
            SymbolIcon { code: 0xE037; filled: true; size: 20; color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
            Text { text: "Play"; font: Theme.font("labelLarge", 500); color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
        }
        onClicked: controls.pageState.play()
    }
    Button {
        objectName: "albumShuffleButton"
        text: "Shuffle"
        highlighted: true
        focusPolicy: Qt.NoFocus
        Accessible.name: text
        contentItem: Row {
            spacing: 8
            SymbolIcon { code: 0xE043; size: 20; color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
            Text { text: "Shuffle"; font: Theme.font("labelLarge", 500); color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
        }
        onClicked: controls.pageState.shuffle()
    }
    // Narrow: the menu at the right end.
    Item {
        visible: controls.narrow
        Layout.fillWidth: true
    }
    TrackActionsMenuAnchor {
        objectName: "albumViewMenu"
        trackIds: controls.pageState ? controls.pageState.tracksForAction : []
    }
}
