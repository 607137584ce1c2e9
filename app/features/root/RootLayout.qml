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

        // Anchored, not laid out: the application may be made hidden, and a layout left the bar
        // at no height when its track came while hidden.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            RootContentView {
                id: content
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: playerBar.top
                focus: true
            }

            // The player bar, once it exists, as tall as it asks to be.
            Loader {
                id: playerBar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: item && visible ? item.implicitHeight : 0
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
