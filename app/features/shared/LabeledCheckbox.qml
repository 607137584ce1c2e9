import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// A checkbox and its label; a tap anywhere on the row toggles it.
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
        spacing: 2
        CheckBox {
            objectName: "checkbox"
            checked: row.value
            focusPolicy: Qt.NoFocus
            onClicked: {
                checked = Qt.binding(() => row.value)
                row.toggled(!row.value)
            }
        }
        Label {
            objectName: "checkboxLabel"
            text: row.label
            color: Theme.onSurface
            MouseArea {
                anchors.fill: parent
                onClicked: row.toggled(!row.value)
            }
        }
    }
}
