import QtQuick
import QtQuick.Controls
import Sorvella

// A search field for the top of a list: every edit reports the whole text; Space types a
// blank and goes no further (the root's play/pause never sees it).
FocusScope {
    id: filter

    property alias text: field.text
    signal changed(string text)

    implicitHeight: field.implicitHeight + 16
    implicitWidth: 240

    TextField {
        id: field
        objectName: "filterField"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        focus: true
        placeholderText: "Search"
        font: Theme.font("bodyMedium")
        leftPadding: 5.5 + 24
        rightPadding: 5.5 + 24
        topPadding: 8
        bottomPadding: 8
        inputMethodHints: Qt.ImhNoPredictiveText
        selectByMouse: true
        background: Rectangle {
            radius: 6
            color: Theme.surfaceContainer
            border.width: field.activeFocus ? 2 : 0
            border.color: Theme.withAlpha(Theme.primary, 0.5)
        }
        SymbolIcon {
            anchors.left: parent.left
            anchors.leftMargin: 5.5
            anchors.verticalCenter: parent.verticalCenter
            code: 0xE8B6
            size: 18
            color: Theme.dark ? "#99EBEBF5" : "#993C3C43"
        }
        SymbolIcon {
            anchors.right: parent.right
            anchors.rightMargin: 5.5
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text.length > 0
            code: 0xE5C9
            filled: true
            size: 18
            color: Theme.dark ? "#99EBEBF5" : "#993C3C43"
            MouseArea {
                anchors.fill: parent
                onClicked: { field.clear(); filter.changed("") }
            }
        }
        onTextEdited: filter.changed(text)
    }
}
