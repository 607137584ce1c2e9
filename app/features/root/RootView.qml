import QtQuick
import QtQuick.Controls
import Sorvella

// The root screen: Space toggles play and pause, the window's geometry is written back as it
// changes, the theme's brightness goes to the window, and the menu bar wraps the layout.
FocusScope {
    id: rootView
    objectName: "rootView"

    // Given by the application ("Music"); not shown.
    property string title

    RootViewState {
        id: viewState
        dark: Theme.dark
    }

    // Key events from any focused element inside reach this unless it takes them (text fields do).
    Keys.onPressed: (event) => {
        if (viewState.handleKey(event.key, event.modifiers))
            event.accepted = true
    }

    RootPersistenceWrapper {
        anchors.fill: parent
        focus: true

        Rectangle {
            anchors.fill: parent
            color: Theme.surface
            Behavior on color {
                ColorAnimation { duration: Theme.animationDuration }
            }

            RootMenuBar {
                anchors.fill: parent
                focus: true
                RootLayout { focus: true }
            }
        }
    }

    PlaybackFailureBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        z: 10
    }

    Component.onCompleted: {
        forceActiveFocus()
        StartupProbe.rootViewShown()
    }
}
