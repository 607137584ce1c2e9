import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The page on which the tags and the cover picture of one or many tracks are edited: the
// track selector, the cover area and one control per field. Every change goes to the page's
// tag-editing state and from there to the write queue; closing the page cancels nothing.
Page {
    id: page
    objectName: "tagEditor"
    background: Rectangle { color: Theme.surface }

    property TagEditorPageState editor
    readonly property StackView navigator: StackView.view

    title: editor ? editor.title : ""

    // The chip of a newly current track is scrolled to the start of the view at once, in the
    // chip row and in every scrolling area around it (the page scrolled down to the last fields
    // comes back up to the chips).
    function revealChip(key) {
        if (key.length === 0)
            return
        const chip = selector.reveal(key)
        if (!chip)
            return
        for (let area = chip.parent; area; area = area.parent) {
            if (area.contentItem === undefined || area.contentY === undefined || area === selector)
                continue
            const at = chip.mapToItem(area.contentItem, 0, 0)
            area.contentX = Math.max(area.originX, Math.min(at.x, area.originX + area.contentWidth - area.width))
            area.contentY = Math.max(area.originY, Math.min(at.y, area.originY + area.contentHeight - area.height))
        }
    }
    function previousTrack() {
        if (editor)
            revealChip(editor.previousTrack())
    }
    function nextTrack() {
        if (editor)
            revealChip(editor.nextTrack())
    }
    function guessWork() {
        if (!editor)
            return
        const dialog = guessDialog.createObject(page, { guesses: editor.guessWork() })
        dialog.open()
    }

    Component {
        id: guessDialog
        GuessedWorkTagDialog {
            onApply: list => page.editor.applyWorkGuesses(list)
            onClosed: destroy()
            Connections {
                target: page.editor
                function onWorkGuessesApplied() { close() }
            }
        }
    }

    // Ctrl+P and Ctrl+N wherever the focus is inside the page, also while a field has it.
    Shortcut {
        sequences: ["Ctrl+P"]
        enabled: page.visible && (page.StackView.view === null || page.StackView.status === StackView.Active)
        autoRepeat: true
        onActivated: page.previousTrack()
    }
    Shortcut {
        sequences: ["Ctrl+N"]
        enabled: page.visible && (page.StackView.view === null || page.StackView.status === StackView.Active)
        autoRepeat: true
        onActivated: page.nextTrack()
    }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            AppBarBackButton {
                navigator: page.navigator
                Accessible.name: "Back"
            }
            Label {
                textFormat: Text.PlainText
                objectName: "tagEditorTitle"
                Layout.leftMargin: 16
                Layout.fillWidth: true
                text: page.title
                elide: Text.ElideRight
                font: Theme.font("titleLarge", 600, 24)
                color: Theme.onSurface
            }
            BusyIndicator {
                objectName: "tagEditorBusy"
                visible: page.editor !== null && page.editor.isBusy
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                Layout.rightMargin: 8
                padding: 0
            }
            ResponsiveIconButton {
                objectName: "previousTrackButton"
                tooltip: "Previous track"
                Accessible.name: tooltip
                code: 0xE5CB
                enabled: page.editor !== null && page.editor.canPrevious
                opacity: enabled ? 1 : 0.38
                onClicked: page.previousTrack()
            }
            ResponsiveIconButton {
                objectName: "nextTrackButton"
                tooltip: "Next track"
                Accessible.name: tooltip
                code: 0xE5CC
                enabled: page.editor !== null && page.editor.canNext
                opacity: enabled ? 1 : 0.38
                onClicked: page.nextTrack()
            }
            ResponsiveIconButton {
                objectName: "guessWorkButton"
                tooltip: "Guess classical work"
                Accessible.name: tooltip
                code: 0xE663
                onClicked: page.guessWork()
            }
        }
    }

    // The content takes the focus as the page opens, so the shortcuts work at once.
    FocusScope {
        id: content
        anchors.fill: parent
        focus: true

        // Enter and Space typed into a field stay with it; the root's Space shortcut never
        // sees them.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                const focused = page.Window.activeFocusItem
                if (focused && focused.cursorPosition !== undefined)
                    event.accepted = true
            }
        }

        Flickable {
            id: scroller
            objectName: "tagEditorScroller"
            // Named for screen readers: the region of the fields, below the page's bar.
            Accessible.role: Accessible.Pane
            Accessible.name: "Tags"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: 16
                y: 8
                width: scroller.width - 32
                spacing: 12

                Label {
                    textFormat: Text.PlainText
                    objectName: "tagWriteError"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: page.editor ? page.editor.writeError : ""
                    color: Theme.error
                    wrapMode: Text.Wrap
                    font: Theme.font("bodyMedium")
                }

                TagEditorTrackSelector {
                    id: selector
                    Layout.fillWidth: true
                    editor: page.editor
                }

                TagEditorCoverArt {
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 200
                    editor: page.editor
                }

                Label {
                    textFormat: Text.PlainText
                    objectName: "pictureError"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: page.editor ? page.editor.pictureError : ""
                    color: Theme.error
                    wrapMode: Text.Wrap
                    font: Theme.font("bodyMedium")
                }

                Repeater {
                    model: page.editor ? page.editor.rows() : []
                    delegate: RowLayout {
                        id: row
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 16
                        Repeater {
                            model: row.modelData
                            delegate: TagEditorField {
                                required property string modelData
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.alignment: Qt.AlignTop
                                field: modelData
                                editor: page.editor
                            }
                        }
                    }
                }

                // Room for the on-screen keyboard where there is one.
                Item {
                    Layout.preferredHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
                }
            }
        }
    }

    // Filled after the first frame.
    Component.onCompleted: Qt.callLater(() => {
        if (page.editor)
            page.editor.initialize()
        content.forceActiveFocus()
    })
}
