import QtQuick
import QtQuick.Controls
import Sorvella

// The text of one field over the current tracks: their one value, or empty with the hint
// "~ Multiple Values ~" when they differ. Every change goes to all current tracks. Number
// fields of disc, track and year take digits only; every other field takes line breaks.
// Fields with completions offer the catalogue's texts that contain what is typed.
Item {
    id: root

    property string field
    property TagEditorPageState editor

    // Read again at every new state of the editor.
    readonly property int revision: editor ? editor.revision : -1
    // Why the field's text cannot be edited here (it is too long to lay out); empty when it can.
    readonly property string tooLongNote: revision >= 0 ? editor.tooLongNote(field) : ""
    readonly property var values: revision >= 0 ? editor.values(field) : []
    readonly property string shown: values.length === 1 && values[0] !== null ? values[0] : ""
    readonly property string hint: values.length > 1 ? "~ Multiple Values ~"
                                                     : (editor ? editor.label(field) : "")
    readonly property bool digitsOnly: editor ? editor.digitsOnly(field) : false
    readonly property bool readOnly: field === "path"
    readonly property bool limited: field === "comment" || field === "lyrics"
    readonly property Item input: tooLongNote.length > 0 ? null : (digitsOnly ? singleLine.item : multiLine.item)
    property var matches: []
    property bool _applying: false
    property bool _typedBeforeBuilt: false
    // The text as it stood before the user's latest change.
    property string _last

    implicitHeight: tooLongNote.length > 0 ? note.implicitHeight
                                           : (digitsOnly ? singleLine.implicitHeight : multiLine.implicitHeight)

    TagCompletions {
        id: completions
        field: root.field
        // The list is made on a worker: what was typed meanwhile is matched once it is there.
        onBuiltChanged: {
            const i = root.input
            if (root._typedBeforeBuilt && i && (i.inputFocus || i.activeFocus))
                root.updateMatches(i.text)
            root._typedBeforeBuilt = false
        }
    }

    // Puts the shown text into the control, keeping its cursor and selection where they fit.
    function putShown() {
        const i = input
        _last = shown
        if (!i || i.text === shown)
            return
        const start = i.selectionStart, end = i.selectionEnd, cursor = i.cursorPosition
        _applying = true
        i.text = shown
        _applying = false
        const n = i.text.length
        if (start !== end)
            i.select(Math.min(start, n), Math.min(end, n))
        else
            i.cursorPosition = Math.min(cursor, n)
    }
    onShownChanged: putShown()
    onInputChanged: putShown()

    // A change made by the user: to the current tracks, and the completions follow it.
    function userChanged(text) {
        _last = text
        editor.edit(field, text)
        updateMatches(text)
    }
    function updateMatches(text) {
        _typedBeforeBuilt = !completions.built
        matches = completions.built && text.length >= 2 ? completions.match(text) : []
    }
    function keepsKey(event) {
        return (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                && (event.modifiers & ~(Qt.KeypadModifier | Qt.ShiftModifier)) === Qt.NoModifier
    }
    function choose(text) {
        _applying = true
        input.text = text
        input.cursorPosition = text.length
        _applying = false
        _last = text
        editor.edit(field, text)
        matches = []
    }

    Loader {
        id: singleLine
        width: parent.width
        active: root.digitsOnly
        sourceComponent: TextField {
            objectName: "tagInput_" + root.field
            placeholderText: root.hint
            Accessible.name: root.editor ? root.editor.label(root.field) : root.field
            selectByMouse: true
            inputMethodHints: Qt.ImhDigitsOnly
            // Blanks and line breaks typed here are text, never the application's shortcuts.
            Keys.onShortcutOverride: event => event.accepted = root.keepsKey(event)
            onTextEdited: {
                const digits = text.replace(/[^0-9]/g, "")
                if (digits !== text) {
                    const cursor = Math.max(0, cursorPosition - (text.length - digits.length))
                    root._applying = true
                    text = digits
                    cursorPosition = Math.min(cursor, digits.length)
                    root._applying = false
                }
                // A typed letter leaves the field as it was: nothing to write.
                if (text !== root._last)
                    root.userChanged(text)
            }
            onActiveFocusChanged: completions.build()
        }
    }

    Label {
        id: note
        objectName: "tagTooLong_" + root.field
        width: parent.width
        visible: root.tooLongNote.length > 0
        textFormat: Text.PlainText
        text: root.tooLongNote
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font: Theme.font("bodyMedium")
        Accessible.name: (root.editor ? root.editor.label(root.field) + ": " : "") + text
    }

    Loader {
        id: multiLine
        width: parent.width
        active: !root.digitsOnly && root.tooLongNote.length === 0
        sourceComponent: ScrollView {
            id: scroll
            // Comment and lyrics show at most four lines and scroll; the others grow.
            readonly property real lineHeight: area.font.pixelSize * 1.4
            implicitHeight: root.limited
                            ? Math.min(area.implicitHeight, 4 * lineHeight + area.topPadding + area.bottomPadding)
                            : area.implicitHeight
            property alias text: area.text
            property alias cursorPosition: area.cursorPosition
            property alias selectionStart: area.selectionStart
            property alias selectionEnd: area.selectionEnd
            readonly property bool inputFocus: area.activeFocus
            function select(a, b) { area.select(a, b) }
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // A field that shows all its text has nothing to scroll: the wheel goes on to the page.
            readonly property bool scrolls: contentHeight > height + 1
            wheelEnabled: scrolls
            Binding {
                target: scroll.contentItem
                property: "interactive"
                value: scroll.scrolls
            }

            TextArea {
                id: area
                objectName: "tagInput_" + root.field
                placeholderText: root.hint
                Accessible.name: root.editor ? root.editor.label(root.field) : root.field
                wrapMode: TextEdit.Wrap
                // Blanks and line breaks typed here are text, never the application's shortcuts.
                Keys.onShortcutOverride: event => event.accepted = root.keepsKey(event)
                selectByMouse: !root.readOnly
                readOnly: root.readOnly
                // The path can be neither focused nor edited.
                activeFocusOnPress: !root.readOnly
                activeFocusOnTab: !root.readOnly
                onTextChanged: {
                    if (!root._applying && !root.readOnly && activeFocus)
                        root.userChanged(text)
                }
                onActiveFocusChanged: {
                    if (root.readOnly && activeFocus)
                        focus = false
                    completions.build()
                    if (!activeFocus)
                        root.matches = []
                }
            }
        }
    }

    // The matches under the field, or above it when the window has no room for them below (a
    // field near the window's bottom edge); where neither side has room, the larger one, the
    // list scrolling within it.
    Popup {
        id: suggestions
        objectName: "completions_" + root.field
        width: root.width
        padding: 0
        visible: root.matches.length > 0
        closePolicy: Popup.CloseOnEscape
        focus: false
        property real room: 240
        function place() {
            const window = root.Window.window
            if (!window)
                return
            const top = root.mapToItem(null, 0, 0).y
            const below = window.height - top - root.height
            const wanted = Math.min(list.contentHeight, 240)
            const under = below >= wanted || below >= top
            room = Math.max(0, Math.min(240, under ? below : top))
            y = under ? root.height : -Math.min(wanted, room)
        }
        onAboutToShow: place()
        Connections {
            target: root
            function onMatchesChanged() { if (suggestions.visible) suggestions.place() }
        }
        contentItem: ListView {
            id: list
            implicitHeight: Math.min(contentHeight, suggestions.room)
            // The list knows its height only once it has made its rows.
            onContentHeightChanged: if (suggestions.visible) suggestions.place()
            clip: true
            model: root.matches
            delegate: ItemDelegate {
                required property string modelData
                required property int index
                objectName: "completion" + index
                width: ListView.view.width
                text: modelData
                Accessible.name: modelData
                focusPolicy: Qt.NoFocus
                onClicked: root.choose(modelData)
            }
        }
    }
}
