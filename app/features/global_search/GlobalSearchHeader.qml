import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The search field and the result-type chooser: chips from 600 pixels on, a menu below.
RowLayout {
    id: header

    property GlobalSearchState searchState
    property StackView navigator
    readonly property alias field: field

    spacing: 16

    TextField {
        id: field
        objectName: "globalSearchField"
        Layout.fillWidth: true
        focus: true
        placeholderText: "Search"
        Accessible.name: "Search"
        text: header.searchState ? header.searchState.search : ""
        font: Theme.font("bodyMedium")
        leftPadding: 5.5 + 24
        rightPadding: 5.5 + 24
        topPadding: 8
        bottomPadding: 8
        inputMethodHints: Qt.ImhNoPredictiveText
        selectByMouse: true
        Component.onCompleted: forceActiveFocus()
        onTextEdited: header.searchState.setSearch(text)
        // Escape closes a page shown above the results; a typed Space stays in the field.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                if (header.navigator && header.navigator.depth > 1)
                    header.navigator.pop()
                event.accepted = true
            }
        }
        Keys.onReleased: event => {
            if (event.key === Qt.Key_Escape)
                event.accepted = true
        }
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
        AbstractButton {
            objectName: "clearSearch"
            anchors.right: parent.right
            anchors.rightMargin: 5.5
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text.length > 0
            focusPolicy: Qt.NoFocus
            Accessible.name: "Clear"
            contentItem: SymbolIcon {
                code: 0xE5C9
                filled: true
                size: 18
                color: Theme.dark ? "#99EBEBF5" : "#993C3C43"
            }
            onClicked: {
                field.forceActiveFocus()
                field.clear()
                header.searchState.setSearch("")
            }
        }
    }

    ResultTypeSelectionWidget {
        visible: Shell.windowWidth >= 600
        chosen: header.searchState ? header.searchState.resultTypes : []
        types: header.searchState ? header.searchState.allResultTypes : []
        onToggled: type => header.searchState.toggleResultType(type)
    }

    CompactIconButton {
        id: typesButton
        objectName: "resultTypesMenuButton"
        visible: Shell.windowWidth < 600
        code: 0xE6B1
        iconColor: Theme.onSurface
        Accessible.name: "Result types"
        onClicked: typesMenu.opened ? typesMenu.close() : typesMenu.open()

        Menu {
            id: typesMenu
            y: typesButton.height
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            Repeater {
                model: [""].concat(header.searchState ? header.searchState.allResultTypes : [])
                delegate: TrackActionItem {
                    required property string modelData
                    objectName: "resultType_" + (modelData.length > 0 ? modelData : "all")
                    label: modelData.length > 0 ? modelData[0].toUpperCase() + modelData.slice(1) : "All"
                    checkMark: modelData.length > 0 ? header.searchState.resultTypes.indexOf(modelData) >= 0
                                                    : header.searchState.resultTypes.length === 0
                    keepCheckRoom: true
                    onTriggered: header.searchState.toggleResultType(modelData)
                }
            }
        }
    }
}
