import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The controls bar above the tracks table: the search field and the actions on the
// selection. Its text is its own; every edit sets the table's search.
Item {
    id: bar
    objectName: "tracksTableControls"
    property var table
    // The selected ids, ascending: whoever places the table opens the tag editor with them.
    signal editTagsRequested(var trackIds)

    implicitHeight: layout.implicitHeight + 24

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        TextField {
            id: search
            objectName: "tracksTableSearch"
            Layout.fillWidth: true
            placeholderText: "Search..."
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            font: Theme.font("bodyMedium")
            leftPadding: 36
            rightPadding: 36
            // A blank typed here is text: it never reaches the play/pause shortcut.
            Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Space
                                     && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
            onTextEdited: bar.table.setSearch(text)

            SymbolIcon {
                code: 0xE8B6
                size: 20
                color: Theme.onSurfaceVariant
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
            }
            ToolButton {
                objectName: "tracksTableSearchClear"
                focusPolicy: Qt.NoFocus
                Accessible.name: "Clear search"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                contentItem: SymbolIcon {
                    code: 0xE5CD
                    size: 20
                    color: Theme.onSurfaceVariant
                }
                onClicked: {
                    bar.table.setSearch("");
                    search.clear();
                    search.forceActiveFocus();
                }
            }
        }

        ResponsiveIconButton {
            objectName: "editTagsButton"
            code: 0xE745
            tooltip: "Edit tags"
            enabled: bar.table.hasListedSelection
            opacity: enabled ? 1 : 0.38
            onClicked: bar.editTagsRequested(bar.table.selectedTrackIds())
        }
        ResponsiveIconButton {
            objectName: "deselectAllButton"
            code: 0xEBB6
            tooltip: "Deselect all"
            enabled: bar.table.hasSelection
            opacity: enabled ? 1 : 0.38
            onClicked: bar.table.deselectAll()
        }
        ResponsiveIconButton {
            objectName: "deleteSelectedButton"
            code: 0xE92E
            tooltip: "Delete selected tracks"
            enabled: bar.table.hasListedSelection
            opacity: enabled ? 1 : 0.38
            onClicked: {
                if (!bar.deleteDialog)
                    bar.deleteDialog = deleteDialogComponent.createObject(bar)
                bar.deleteDialog.open()
            }
        }
        ResponsiveIconButton {
            objectName: "playRandomButton"
            code: 0xEB40
            tooltip: "Play random"
            onClicked: bar.table.playRandom()
        }
    }

    // Made the first time it is asked for: the page opens sooner without it.
    property ConfirmDialog deleteDialog: null
    Component {
        id: deleteDialogComponent
        ConfirmDialog {
            objectName: "deleteTracksDialog"
            parent: Overlay.overlay
            title: "Delete Tracks"
            lines: ["Are you sure you want to delete the selected tracks?",
                    "Their audio files will be deleted from disk."]
            onAboutToShow: answered = false
            onFinished: result => {
                if (result === "ok")
                    bar.table.deleteSelected();
            }
        }
    }
}
