import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The about dialog: name, logo, version, build, and the feedback and release-notes links.
Dialog {
    id: dialog
    objectName: "appAboutDialog"

    modal: true
    anchors.centerIn: Overlay.overlay
    padding: 24
    background: Rectangle { radius: 6; color: Theme.surfaceContainerHigh }

    function capitalize(text) {
        return text.split(" ").map(w => w.length > 0 ? w[0].toUpperCase() + w.slice(1) : w).join(" ")
    }

    Watch {
        id: info
        provider: "packageInfoProvider"
    }

    contentItem: ColumnLayout {
        spacing: 0
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            objectName: "aboutName"
            text: info.hasValue ? dialog.capitalize(info.value.appName) : ""
            font: Theme.font("headlineMedium", 700)
            color: Theme.onSurface
            Layout.alignment: Qt.AlignHCenter
        }
        AppLogo {
            size: 96
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.bottomMargin: 16
        }
        GridLayout {
            columns: 2
            columnSpacing: 8
            rowSpacing: 2
            Layout.alignment: Qt.AlignHCenter
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "version"
                font: Theme.font("labelMedium", 300)
                color: Theme.onSurface
                Layout.alignment: Qt.AlignRight
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                objectName: "aboutVersion"
                text: info.hasValue ? info.value.version : ""
                font: Theme.font("labelLarge", 700)
                color: Theme.onSurface
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "build"
                font: Theme.font("labelMedium", 300)
                color: Theme.onSurface
                Layout.alignment: Qt.AlignRight
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                objectName: "aboutBuild"
                text: info.hasValue ? info.value.buildNumber : "-"
                font: Theme.font("labelLarge", 700)
                color: Theme.onSurface
            }
            Button {
                text: "Send Feedback"
                flat: true
                focusPolicy: Qt.NoFocus
                Layout.columnSpan: 2
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                onClicked: Links.launchInfoMail()
            }
            Button {
                text: "Release Notes"
                flat: true
                focusPolicy: Qt.NoFocus
                Layout.columnSpan: 2
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                onClicked: Links.showReleaseNotes()
            }
        }
    }

    footer: DialogButtonBox {
        background: Item {}
        Button {
            text: "OK"
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
