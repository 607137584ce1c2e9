import QtQuick
import QtQuick.Controls
import Sorvella

// "compilation": ticked when every current track is part of a compilation, mixed when some
// are, unticked otherwise. A click goes unticked, ticked, mixed, unticked; only ticked writes
// "1", every other state clears the flag.
CheckBox {
    id: box
    objectName: "tagInput_" + field

    property string field
    property TagEditorPageState editor

    // Read again at every new state of the editor.
    readonly property int revision: editor ? editor.revision : -1
    readonly property var values: revision >= 0 ? editor.values(field) : []
    readonly property int shownState: {
        if (values.length === 0)
            return Qt.Unchecked
        const set = values.filter(v => v === "1").length
        if (set === values.length)
            return Qt.Checked
        return set === 0 ? Qt.Unchecked : Qt.PartiallyChecked
    }

    text: "Is part of a compilation?"
    Accessible.name: text
    focusPolicy: Qt.NoFocus
    tristate: true
    checkState: shownState
    nextCheckState: function() {
        if (checkState === Qt.Unchecked)
            return Qt.Checked
        if (checkState === Qt.Checked)
            return Qt.PartiallyChecked
        return Qt.Unchecked
    }
    onClicked: {
        editor.edit(field, checkState === Qt.Checked ? "1" : null)
        // Shown from the state again, whatever the click left behind.
        checkState = Qt.binding(() => box.shownState)
    }
}
