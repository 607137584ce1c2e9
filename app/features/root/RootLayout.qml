import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The rail at the side (at every width: this is a desktop), the current section's content
// above the player bar. The mouse's back button pops a page inside the current section.
FocusScope {
    id: layout
    anchors.fill: parent

    Binding {
        target: Shell
        property: "windowWidth"
        value: layout.Window.width
        when: layout.Window.width > 0
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        RootNavigationRail {
            Layout.fillHeight: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RootContentView {
                id: content
                Layout.fillWidth: true
                Layout.fillHeight: true
                focus: true
            }

            // The player bar, once it exists.
            Loader {
                Layout.fillWidth: true
                source: Shell.pageUrl("playerView")
                visible: status === Loader.Ready
            }
        }
    }

    // Above the content: lists and grids take the presses of every button they see, so a handler
    // beneath them would never hear of the back button. This area takes that button alone; all
    // other presses, the wheel and hovering go through to what lies below.
    MouseArea {
        objectName: "backButtonArea"
        anchors.fill: parent
        z: 100
        acceptedButtons: Qt.BackButton
        onClicked: content.popCurrent()
    }
}
