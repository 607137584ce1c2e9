import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The track action menu for `trackIds` (in the order they play). Its entries are made each
// time it opens, so an open menu acts on the tracks as they were then. Open it with
// `openAt(x, y)` (a position in its parent) or `toggle()`.
//
// Every entry is declared in its place and shown when the built entries hold it: a Menu puts
// the items a Repeater makes after its declared children, which would move the "Collections"
// submenu to the wrong place.
Menu {
    id: menu
    objectName: "trackActionsMenu"

    property var trackIds: []
    readonly property alias actions: actions

    function openAt(px, py) {
        actions.build()
        popup(px, py)
    }
    function toggle() {
        if (visible) {
            close()
            return
        }
        actions.build()
        open()
    }

    TrackActions {
        id: actions
        trackIds: menu.trackIds
        // The marks follow the collections only while they can be seen.
        watching: menu.visible
    }

    // One entry of the built menu, by its action name; hidden when the menu has no such entry.
    component Entry: TrackActionItem {
        required property string name
        readonly property var entry: actions.entries.find(e => e.action === name) || null
        objectName: "trackAction_" + name
        visible: entry !== null
        enabled: visible
        height: visible ? implicitHeight : 0
        label: entry ? entry.label : ""
        iconCode: entry ? entry.icon : 0
        filledIcon: entry ? entry.filled : false
        onTriggered: actions.trigger(name)
    }

    Entry { name: "play" }
    Entry { name: "shuffle" }
    Entry { name: "playNext" }
    Entry { name: "playLast" }
    // Its label is the rating control; only its stars act.
    Entry {
        name: "rating"
        Accessible.name: "Rating"
        contentItem: RowLayout {
            spacing: 12
            SymbolIcon {
                code: 0xF09A
                size: 20
                color: Theme.onSurface
            }
            TrackRating {
                Layout.topMargin: 4
                value: actions.rating
                onStarClicked: star => {
                    menu.close()
                    actions.rate(star)
                }
            }
        }
    }

    Menu {
        id: collectionsMenu
        objectName: "trackActionsCollections"
        title: "Collections"

        TrackActionItem {
            objectName: "trackAction_createCollection"
            label: "Create new collection"
            iconCode: 0xE03B
            onTriggered: actions.createCollection()
        }
        MenuSeparator {
            visible: actions.collections.length > 0
            height: visible ? implicitHeight : 0
        }
        Repeater {
            model: actions.collections
            delegate: TrackActionItem {
                required property var modelData
                objectName: "trackCollection_" + modelData.id
                label: modelData.title
                checkMark: modelData.marked
                keepCheckRoom: true
                onTriggered: actions.chooseCollection(modelData.id)
            }
        }
    }

    Entry { name: "goToAlbum" }
    Entry { name: "goToArtist" }
    Entry { name: "goToLabel" }
    Entry { name: "goToGenre" }
    Entry { name: "reveal" }

    // The item that opens the "Collections" submenu.
    delegate: TrackActionItem {
        objectName: "trackAction_collections"
        label: subMenu ? subMenu.title : ""
        iconCode: 0xE03B
    }
}
