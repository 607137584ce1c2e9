import QtQuick
import QtQuick.Controls
import Sorvella

// The "more" button of a track row with the track action menu for `trackIds`. A press opens
// the menu, or closes it when it is open; `menuOpen` follows it.
//
// The menu is made at the first press: grids and lists hold one button per tile or row, and a
// menu made with each of them would cost more than the rest of the tile.
CompactIconButton {
    id: anchor
    objectName: "trackActionsMenuAnchor"

    property var trackIds: []
    property TrackActionsMenu menu: null
    readonly property bool menuOpen: menu !== null && menu.visible

    code: 0xE5D4
    margin: 4
    iconColor: Theme.onSurface
    Accessible.name: "More"
    onClicked: {
        if (menu === null)
            menu = menuComponent.createObject(anchor)
        menu.toggle()
    }

    Component {
        id: menuComponent
        TrackActionsMenu {
            y: anchor.height
            trackIds: anchor.trackIds
            // A press on the button itself toggles; a press anywhere else closes.
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        }
    }
}
