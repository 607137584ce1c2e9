import QtQuick
import QtQuick.Controls
import Sorvella

// "Adding music": the three ways of bringing music onto the device.
Page {
    id: page
    objectName: "addMusicInstructions"
    title: "Adding music"
    background: Rectangle { color: Theme.surface }

    Watch { id: packageInfo; provider: "packageInfoProvider" }
    AddMusicInstructions { id: links }

    readonly property string appName: packageInfo.hasValue && packageInfo.value.appName ? packageInfo.value.appName : ""

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        Label {
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            font: Theme.font("titleLarge", 600, 24)
            color: Theme.onSurface
        }
    }

    Component {
        id: syncLink
        Text {
            objectName: "syncAppLink"
            text: "Get the Sorvella Sync for your Mac."
            font: Theme.font("bodyMedium")
            color: Theme.primary
            wrapMode: Text.WordWrap
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: links.openSyncAppPage()
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 24
            width: scroller.width - 48

            Label {
                textFormat: Text.PlainText
                objectName: "addMusicIntro"
                width: parent.width
                text: "You can add your music to " + page.appName + " in three ways."
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 8 }
            Label {
                text: "Using Sorvella Sync:"
                font: Theme.font("titleLarge", 700)
                color: Theme.onSurface
            }
            Item { width: 1; height: 4 }
            NumberedList {
                width: parent.width
                items: [syncLink,
                    "Choose your music folder in the Sync app.",
                    "Go to the Sync item in the More menu in Sorvella.",
                    "Enter the same hostname that is shown in the Sync app.",
                    "Tap the Prepare button and wait for Sorvella to prepare to sync.",
                    "Once the count of files to sync is shown tap the Sync button to sync your library."]
            }
            Item { width: 1; height: 16 }
            Label {
                text: "Through the Mac finder:"
                font: Theme.font("titleLarge", 700)
                color: Theme.onSurface
            }
            Item { width: 1; height: 4 }
            NumberedList {
                width: parent.width
                items: ["Connect your device to your Mac.",
                    "Browse to the files tab of your device in the finder.",
                    "Drag and drop your music to " + page.appName + " in the finder.",
                    "Go back to the library screen in " + page.appName + " and tap the scan button."]
            }
            Item { width: 1; height: 16 }
            Label {
                text: "Through the files app on your device:"
                font: Theme.font("titleLarge", 700)
                color: Theme.onSurface
            }
            Item { width: 1; height: 4 }
            NumberedList {
                width: parent.width
                items: ["Select the files or folders you want to add to " + page.appName + " and tap the copy button.",
                    "Navigate to On My Phone > " + page.appName + " and tap the paste button.",
                    "Go back to the library screen in " + page.appName + " and tap the scan button."]
            }
            Item { width: 1; height: 32 }
        }
    }
}
