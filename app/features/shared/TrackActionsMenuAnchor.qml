import QtQuick
import QtQuick.Controls
import Sorvella

// The "more" button of a track row with the track action menu for `trackIds`. A press opens
// the menu, or closes it when it is open; `menuOpen` follows it.
CompactIconButton {
    id: anchor
    objectName: "trackActionsMenuAnchor"

    property var trackIds: []
    readonly property bool menuOpen: menu.item ? menu.item.visible : false

    code: 0xE5D4
    margin: 4
    iconColor: Theme.onSurface
    Accessible.name: "More"
    onClicked: {
        menu.active = true
        menu.item.toggle()
    }

    // Made on the first press: lists and strips show an anchor on every row or tile, and a
    // menu with its entries costs more to make than the rest of the row.
    Loader {
        id: menu
        active: false
        sourceComponent: TrackActionsMenu {
            parent: anchor
            y: anchor.height
            trackIds: anchor.trackIds
            // A press on the button itself toggles; a press anywhere else closes.
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        }
    }
}
