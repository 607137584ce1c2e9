import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The logo and the application's name; a tap opens the about dialog.
Item {
    id: logo
    objectName: "rootViewLogo"

    property bool large: false
    readonly property real logoSize: large ? 68 : 48
    property real hover: mouse.containsMouse ? 1 : 0

    function capitalize(text) {
        return text.split(" ").map(w => w.length > 0 ? w[0].toUpperCase() + w.slice(1) : w).join(" ")
    }

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    opacity: 0.25 + 0.75 * hover
    scale: 1 + 0.1 * hover

    Behavior on hover {
        NumberAnimation { duration: 100; easing.type: Easing.Linear }
    }

    Watch {
        id: info
        provider: "packageInfoProvider"
    }

    ColumnLayout {
        id: column
        spacing: 8

        AppLogo {
            size: logo.logoSize
            radius: 4
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            textFormat: Text.PlainText
            text: info.hasValue ? logo.capitalize(info.value.appName) : ""
            font: Theme.font("labelMedium")
            color: Theme.onSurface
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 8
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: Dialogs.openAbout()
    }
}
