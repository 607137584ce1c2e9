import QtQuick
import QtQuick.Controls
import Sorvella

// The application: restores the window, follows the theme, and hosts the top-level navigator
// whose home is the root view, inside the file-watch shell, once the window is restored (the busy
// indicator before).
FocusScope {
    id: app

    ThemeController { id: themeController }
    WindowRestore { id: restore }

    // The top-level navigator: full-window pages, and the dialogs opened over the root view.
    StackView {
        id: globalNavigator
        objectName: "globalNavigator"
        anchors.fill: parent
        focus: true
        initialItem: home

        property var dialogs: []

        // Opens a dialog component over everything; it is destroyed when it closes.
        function openDialog(component, properties) {
            const dialog = component.createObject(app, properties || {})
            dialogs.push(dialog)
            dialog.closed.connect(function () {
                const i = dialogs.indexOf(dialog)
                if (i >= 0) dialogs.splice(i, 1)
                dialog.destroy()
            })
            dialog.open()
            return dialog
        }

        function maybePop() {
            for (let i = dialogs.length - 1; i >= 0; --i) {
                if (dialogs[i].visible) {
                    dialogs[i].close()
                    return true
                }
            }
            if (depth > 1) {
                pop()
                return true
            }
            return false
        }

        Component.onCompleted: Shell.registerGlobalNavigator(globalNavigator)
    }

    Component {
        id: home
        Item {
            Loader {
                anchors.fill: parent
                focus: true
                sourceComponent: restore.restored ? rootView : busy
            }
        }
    }

    Component {
        id: rootView
        FileWatchShell {
            focus: true
            RootView { anchors.fill: parent; title: "Music"; focus: true }
        }
    }

    Component {
        id: busy
        Rectangle {
            color: Theme.surface
            FullScreenBusyIndicator { anchors.fill: parent }
        }
    }

    Connections {
        target: Dialogs
        function onOpenRequested(url, properties) {
            const component = Qt.createComponent(url)
            if (component.status === Component.Ready)
                globalNavigator.openDialog(component, properties)
            else
                console.error("Cannot open dialog", url, component.errorString())
        }
    }
}
