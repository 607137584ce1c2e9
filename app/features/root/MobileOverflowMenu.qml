import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The "More" page: the sections that do not fit the narrow navigation, then "About".
Page {
    id: page
    objectName: "mobileOverflowMenu"
    title: "More"
    background: Rectangle { color: Theme.surface }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        Label {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "More"
            font: Theme.font("titleLarge", 600, 24)
            color: Theme.onSurface
        }
    }

    ListView {
        anchors.fill: parent
        model: {
            const keys = Shell.overflowKeys.slice().sort()
            keys.push("about")
            return keys
        }
        delegate: ItemDelegate {
            required property string modelData
            width: ListView.view.width
            height: 48
            focusPolicy: Qt.NoFocus
            Accessible.name: modelData === "about" ? "About" : Shell.label(modelData)
            contentItem: RowLayout {
                spacing: 16
                SymbolIcon {
                    code: modelData === "about" ? 0xE88E : Shell.icon(modelData)
                    color: Theme.inactive
                    size: 24
                }
                Label {
                    textFormat: Text.PlainText
                    text: modelData === "about" ? "About" : Shell.label(modelData)
                    font: Theme.font("titleMedium")
                    color: Theme.onSurface
                    Layout.fillWidth: true
                }
            }
            onClicked: {
                if (modelData === "about") {
                    Dialogs.openAbout()
                    return
                }
                const url = Shell.pageUrl(modelData)
                page.StackView.view.pushPage(url.toString().length > 0 ? url : placeholder,
                                             url.toString().length > 0 ? {} : { title: Shell.label(modelData) })
            }
        }
    }

    Component {
        id: placeholder
        PlaceholderPage {}
    }
}
