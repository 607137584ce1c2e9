import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// A checkbox and its label; a tap anywhere on the row toggles it. Given less width than the
// label needs, the label wraps.
Item {
    id: row

    property string label
    property bool value: false
    signal toggled(bool value)

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight

    RowLayout {
        id: layout
        anchors.centerIn: parent
        width: Math.min(row.width, implicitWidth)
        spacing: 2
        CheckBox {
            objectName: "checkbox"
            checked: row.value
            focusPolicy: Qt.NoFocus
            Accessible.name: row.label
            onClicked: {
                checked = Qt.binding(() => row.value)
                row.toggled(!row.value)
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "checkboxLabel"
            text: row.label
            color: Theme.onSurface
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            MouseArea {
                anchors.fill: parent
                onClicked: row.toggled(!row.value)
            }
        }
    }
}
