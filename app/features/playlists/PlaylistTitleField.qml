import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The collection's title: bold text with an edit icon while hovered; a click turns it into a
// field that saves every typed change. Return or leaving the field ends the editing. Space
// never travels past this control, so typing a blank does not pause or start playback.
FocusScope {
    id: control
    objectName: "playlistTitleField"

    property PlaylistPageState page
    property bool editing: false
    property bool hovered: false
    // The field's text is taken from the title once, the first time the field is shown.
    property bool fieldReady: false

    implicitHeight: editing ? field.implicitHeight : shown.implicitHeight

    Keys.onSpacePressed: event => event.accepted = true

    function startEditing() {
        if (!fieldReady) {
            field.text = page ? page.title : ""
            fieldReady = true
        }
        editing = true
        field.forceActiveFocus()
    }

    function toggleEditing() {
        if (editing) {
            editing = false
            field.focus = false
        } else {
            startEditing()
        }
    }

    RowLayout {
        id: shown
        objectName: "playlistTitleDisplay"
        width: parent.width
        visible: !control.editing
        spacing: 8
        Text {
            textFormat: Text.PlainText
            objectName: "playlistTitleText"
            Layout.maximumWidth: shown.width - 28
            text: control.page ? control.page.title : ""
            elide: Text.ElideRight
            font: Theme.font("titleLarge", 700)
            color: Theme.onSurface
            // The page's heading, for screen readers too.
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        SymbolIcon {
            code: 0xE3C9
            size: 20
            opacity: control.hovered ? 0.5 : 0
        }
        Item { Layout.fillWidth: true }
    }

    MouseArea {
        anchors.fill: shown
        visible: !control.editing
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        Accessible.role: Accessible.Button
        Accessible.name: "Edit title"
        onEntered: control.hovered = true
        onExited: control.hovered = false
        onClicked: control.startEditing()
    }

    TextField {
        id: field
        objectName: "playlistTitleInput"
        width: parent.width
        visible: control.editing
        font: Theme.font("titleLarge")
        rightPadding: clear.width + 8
        Accessible.name: "Collection title"
        onTextEdited: control.page.updateTitle(text)
        Keys.onReturnPressed: control.toggleEditing()
        Keys.onEnterPressed: control.toggleEditing()
        onActiveFocusChanged: if (control.fieldReady) control.editing = activeFocus

        ToolButton {
            id: clear
            objectName: "playlistTitleClear"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.NoFocus
            Accessible.name: "Clear"
            contentItem: SymbolIcon { code: 0xE5CD; size: 20 }
            onClicked: field.clear()
        }
    }
}
