import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Sorvella

// The audio files of the last scan whose tags could not be read: each with its number and a
// button that shows it in the file manager; "Copy Paths" puts them all on the clipboard.
Dialog {
    id: dialog
    objectName: "scanFailuresListDialog"

    // The failed paths.
    property var errors: []

    readonly property real windowWidth: Overlay.overlay ? Overlay.overlay.width : 800
    readonly property real windowHeight: Overlay.overlay ? Overlay.overlay.height : 600

    title: errors.length + " Scan Errors"
    // Set outright: a width taken from the content would depend on the footer laid out in it.
    width: Math.min(windowWidth * 0.75, 1000) + leftPadding + rightPadding
    modal: true
    anchors.centerIn: Overlay.overlay
    background: Rectangle { radius: 6; color: Theme.surfaceContainerHigh }
    // The title bar takes the same colour.
    M.Material.background: Theme.surfaceContainerHigh

    contentItem: ListView {
        objectName: "scanFailuresList"
        implicitHeight: Math.min(dialog.windowHeight * 0.75, 700)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: dialog.errors
        delegate: RowLayout {
            required property int index
            required property string modelData
            objectName: "scanFailureRow"
            width: ListView.view.width
            spacing: 12
            Label {
                textFormat: Text.PlainText
                text: index + 1
                color: Theme.onSurface
                font: Theme.font("bodyMedium")
            }
            Label {
                textFormat: Text.PlainText
                objectName: "scanFailurePath"
                text: modelData
                color: Theme.onSurface
                font: Theme.font("bodyMedium")
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            CompactIconButton {
                objectName: "revealButton"
                code: 0xE2C8
                iconColor: Theme.onSurface
                ToolTip.text: "Reveal in finder"
                ToolTip.visible: hovered
                ToolTip.delay: 500
                onClicked: ScanFailuresActions.reveal(modelData)
            }
        }
    }

    footer: DialogButtonBox {
        background: Item {}
        TonalButton {
            objectName: "copyPathsButton"
            text: "Copy Paths"
            onClicked: ScanFailuresActions.copyPaths(dialog.errors)
        }
        Button {
            objectName: "okButton"
            text: "OK"
            flat: true
            focusPolicy: Qt.NoFocus
            onClicked: dialog.close()
        }
    }
}
