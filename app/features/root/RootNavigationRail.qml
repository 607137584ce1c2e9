import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The column of section buttons at the left; in wide windows also the logo block and the
// scan progress.
Rectangle {
    id: rail
    objectName: "rootNavigationRail"

    readonly property real windowWidth: Window.width > 0 ? Window.width : Shell.windowWidth
    readonly property bool compact: Shell.collapsed || windowWidth < 600
    readonly property bool showLogo: windowWidth >= 600 && !Shell.collapsed

    implicitWidth: (compact ? 40 : 136) + 32
    color: Theme.surfaceContainer

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.railBorder
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.topMargin: 40
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        spacing: 4

        // The buttons scroll when the window is too low for all of them.
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: buttons.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: contentHeight > height
            interactive: contentHeight > height

            Column {
                id: buttons
                width: parent.width
                spacing: 4
                Repeater {
                    model: Shell.shownKeys
                    delegate: RailNavigationButton {
                        required property string modelData
                        key: modelData
                        compact: rail.compact
                        width: buttons.width
                    }
                }
            }
        }

        ColumnLayout {
            visible: rail.showLogo
            spacing: 4
            Layout.fillWidth: true
            Layout.margins: 16

            RootViewLogo {
                Layout.alignment: Qt.AlignHCenter
                large: rail.windowWidth >= 840
            }
            ScanningProgress {
                Layout.fillWidth: true
            }
        }
    }
}
