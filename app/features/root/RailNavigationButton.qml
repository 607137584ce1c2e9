import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// One section of the rail: its icon (filled while highlighted) and, when not compact, its label.
Button {
    id: button

    property string key
    property bool compact: false
    readonly property bool highlighted_: hovered || Shell.current === key
    readonly property color tint: highlighted_ ? Theme.primary : Theme.inactive

    objectName: "railButton_" + key
    flat: true
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: Shell.label(key)
    leftPadding: compact ? 10 : 16
    rightPadding: compact ? 0 : 16
    topPadding: compact ? 0 : 4
    bottomPadding: compact ? 0 : 8
    implicitHeight: 36

    contentItem: RowLayout {
        spacing: 8
        SymbolIcon {
            code: Shell.icon(button.key)
            more: button.key === "more"
            filled: button.highlighted_
            size: 20
            color: button.tint
        }
        Label {
            textFormat: Text.PlainText
            visible: !button.compact
            text: Shell.label(button.key)
            font: Theme.font("labelMedium", 700)
            color: button.tint
            // Long labels may run into the right padding rather than lose letters.
            Layout.fillWidth: false
        }
        Item { Layout.fillWidth: true }
    }

    onClicked: Shell.selectKey(key)
}
