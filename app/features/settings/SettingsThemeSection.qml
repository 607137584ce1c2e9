import QtQuick
import QtQuick.Controls
import Sorvella

// "Theme": light, dark or the system's brightness.
SettingsSection {
    title: "Theme"
    description: ["You can specify a light or dark theme or follow the system theme."]

    SettingsState { id: settings }

    Column {
        spacing: 8
        Repeater {
            model: [
                { value: "light", text: "Use light theme." },
                { value: "dark", text: "Use dark theme." },
                { value: "system", text: "Use system theme." }
            ]
            Row {
                id: choice
                required property var modelData
                spacing: 8
                RadioButton {
                    objectName: "theme_" + choice.modelData.value
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus
                    Accessible.name: choice.modelData.text
                    autoExclusive: false
                    checked: settings.theme === choice.modelData.value
                    onClicked: {
                        checked = Qt.binding(() => settings.theme === choice.modelData.value)
                        settings.selectTheme(choice.modelData.value)
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: choice.modelData.text
                    color: Theme.onSurface
                }
            }
        }
    }
}
