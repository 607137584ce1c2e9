import QtQuick
import QtQuick.Layouts
import Sorvella

// The control of one field: a three-state check box for "compilation", a text field for every
// other one, under the field's caption.
ColumnLayout {
    id: control

    property string field
    property TagEditorPageState editor

    objectName: "tagField_" + control.field
    spacing: 4

    TagEditorFieldLabel {
        Layout.fillWidth: true
        text: control.editor ? control.editor.label(control.field).toUpperCase() : ""
    }
    Loader {
        Layout.fillWidth: true
        sourceComponent: control.field === "flagCompilation" ? checkbox : textField
    }
    Component {
        id: checkbox
        TagEditorCheckboxField { field: control.field; editor: control.editor }
    }
    Component {
        id: textField
        TagEditorTextField { field: control.field; editor: control.editor }
    }
}
