import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// Full and quick scan, the failures of the last scan, the scan message and, while a scan runs,
// its progress with "Cancel Scan".
Column {
    id: controls
    objectName: "libraryScanControls"

    property alias state: scanState

    LibraryScanControlsState { id: scanState }

    GridLayout {
        width: controls.width
        columns: 2
        rowSpacing: 8
        columnSpacing: 16

        readonly property real buttonWidth: Math.max(fullScan.implicitWidth, quickScan.implicitWidth)

        TonalButton {
            id: fullScan
            objectName: "fullScanButton"
            text: "Full Scan"
            enabled: scanState.scanEnabled
            Layout.preferredWidth: parent.buttonWidth
            onClicked: scanState.fullScan()
        }
        Label {
            text: "Rescan your entire library. This is usually not necessary."
            color: Theme.onSurface
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            id: quickScan
            objectName: "scanButton"
            text: "Scan"
            highlighted: true
            focusPolicy: Qt.NoFocus
            enabled: scanState.scanEnabled
            Layout.preferredWidth: parent.buttonWidth
            onClicked: scanState.scan()
        }
        Label {
            text: "Quickly scan your library for any updates."
            color: Theme.onSurface
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    Item { width: 1; height: 16 }

    Column {
        objectName: "scanErrors"
        width: controls.width
        visible: scanState.errorCount > 0
        Label {
            textFormat: Text.PlainText
            objectName: "scanErrorCount"
            width: parent.width
            text: scanState.errorCountText
            font: Theme.font("labelLarge")
            color: Theme.error
            wrapMode: Text.Wrap
        }
        Label {
            textFormat: Text.PlainText
            objectName: "scanErrorSummary"
            width: parent.width
            text: scanState.errorSummary
            font: Theme.font("labelLarge")
            color: Theme.error
            wrapMode: Text.WrapAnywhere
        }
        Item { width: 1; height: 8 }
        TonalButton {
            objectName: "showAllErrorsButton"
            text: "Show All Errors"
            onClicked: Dialogs.open(Qt.resolvedUrl("../scanning/ScanFailuresListDialog.qml"),
                                    { errors: scanState.errorPaths })
        }
        Item { width: 1; height: 24 }
    }

    // Folders whose changes are not followed: told with the errors, as a scan is then the only
    // way their changes come in.
    Column {
        objectName: "watchProblems"
        width: controls.width
        visible: scanState.watchProblems.length > 0
        Repeater {
            model: scanState.watchProblems
            Label {
                required property string modelData
                textFormat: Text.PlainText
                width: parent.width
                text: modelData
                font: Theme.font("labelLarge")
                color: Theme.error
                wrapMode: Text.WrapAnywhere
            }
        }
        Item { width: 1; height: 24 }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "scanMessage"
        width: controls.width
        visible: scanState.scanMessage.length > 0
        text: scanState.scanMessage
        font: Theme.font("labelLarge")
        color: Theme.onSurface
        wrapMode: Text.Wrap
    }

    Column {
        id: progressBlock
        objectName: "scanProgressBlock"
        width: controls.width
        visible: scanState.scanning
        opacity: scanState.scanning ? 1 : 0
        // Fades in; leaves at once.
        Behavior on opacity {
            enabled: scanState.scanning
            NumberAnimation { duration: 300 }
        }

        Item { width: 1; height: 4 }
        ProgressBar {
            objectName: "scanProgress"
            width: parent.width
            from: 0
            to: 1
            indeterminate: scanState.progress === null || scanState.progress === undefined
            value: indeterminate ? 0 : scanState.progress
        }
        Item { width: 1; height: 16 }
        TonalButton {
            objectName: "cancelScanButton"
            text: "Cancel Scan"
            enabled: scanState.hasLocations
            onClicked: scanState.cancelScan()
        }
    }

    Item { width: 1; height: 16 }
}
