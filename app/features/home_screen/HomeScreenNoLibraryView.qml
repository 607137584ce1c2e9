import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The home screen of an empty catalogue: an invitation to set up the library, or, while a scan
// runs, its message and progress.
Item {
    id: view
    objectName: "homeScreenNoLibraryView"

    property bool scanning: false
    property string scanMessage
    signal setupRequested()

    ColumnLayout {
        objectName: "homeScanProgress"
        anchors.centerIn: parent
        width: Math.min(380, view.width - 64)
        visible: view.scanning
        spacing: 8
        Label {
            textFormat: Text.PlainText
            objectName: "homeScanMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.scanMessage
            font: Theme.font("titleMedium")
            color: Theme.onSurface
        }
        ScanningProgress { Layout.fillWidth: true }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(380, view.width - 64)
        visible: !view.scanning
        spacing: 0
        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            code: 0xE405
            size: 160
            color: Theme.primary
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Your library is empty."
            font: Theme.font("titleLarge")
            color: Theme.onSurface
        }
        Item { Layout.preferredHeight: 32 }
        Button {
            objectName: "setupLibraryButton"
            Layout.fillWidth: true
            text: "Setup Your Library"
            highlighted: true
            focusPolicy: Qt.NoFocus
            Accessible.name: text
            onClicked: view.setupRequested()
        }
        Item { Layout.preferredHeight: 16 }
    }
}
