import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The track action menu for `trackIds` (in the order they play). Its entries are made each
// time it opens, so an open menu acts on the tracks as they were then. Open it with
// `openAt(x, y)` (a position in its parent) or `toggle()`.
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
    }

    Repeater {
        model: actions.entries
        delegate: TrackActionItem {
            required property var modelData
            objectName: "trackAction_" + modelData.action
            label: modelData.label
            iconCode: modelData.icon
            filledIcon: modelData.filled
            onTriggered: actions.trigger(modelData.action)

            // The rating entry's label is the rating control; only its stars act.
            Component.onCompleted: {
                if (modelData.action === "rating") {
                    contentItem = ratingRow.createObject(this)
                    Accessible.name = "Rating"
                }
            }
        }
    }

    Component {
        id: ratingRow
        RowLayout {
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
}
