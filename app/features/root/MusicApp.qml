import QtQuick
import QtQuick.Controls
import Sorvella

// The application: restores the window, follows the theme, and hosts the top-level navigator
// whose home is the file-watch shell holding the root view once the window is restored (the
// busy indicator before).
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

        // Full-window pages fade in and out over 200 ms; the page below stays drawn meanwhile.
        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        pushExit: Transition { PauseAnimation { duration: 200 } }
        popEnter: Transition { PauseAnimation { duration: 200 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }

        // `page`: the URL of a QML file, pushed over everything.
        function pushFullWindow(page, properties) {
            return push(page, properties || {})
        }

        // Opens a dialog component over everything; it is destroyed when it closes.
        function openDialog(component, properties) {
            const dialog = component.createObject(app, properties || {})
            // The list itself, not the navigator's property: a dialog open at quit closes
            // while the window is torn down, after the navigator and often the dialog itself
            // have gone.
            const open = dialogs
            open.push(dialog)
            dialog.closed.connect(function () {
                const i = open.indexOf(dialog)
                if (i >= 0) open.splice(i, 1)
                try {
                    dialog.destroy()
                } catch (alreadyGone) {
                }
            })
            dialog.open()
            return dialog
        }

        // Back to the root view: every dialog closes and every full-window page goes.
        function popToFirst() {
            for (let i = dialogs.length - 1; i >= 0; --i)
                dialogs[i].close()
            if (depth > 1)
                pop(null)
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

    // The file-watch shell (and its once-per-start scan) starts with the home, not only once
    // the window is restored: a restore that fails must not leave the library unwatched.
    Component {
        id: home
        FileWatchShell {
            focus: true
            // Made over several turns, often while the catalogue loads, and shown only once all
            // of it is made: what its first frame shows is whole, and what it does when it first
            // shows (the focus, the start-up scan's gate) finds everything in place.
            Loader {
                id: rootLoader
                anchors.fill: parent
                focus: true
                asynchronous: true
                active: restore.restored
                visible: status === Loader.Ready && item.made
                sourceComponent: rootView
            }
            Loader {
                anchors.fill: parent
                active: !(rootLoader.status === Loader.Ready && rootLoader.item.made)
                sourceComponent: busy
            }
        }
    }

    Component {
        id: rootView
        RootView { title: "Music"; focus: true }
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
