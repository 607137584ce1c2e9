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
    // Whether all of it is made: the menu bar makes its menus over turns of their own.
    readonly property bool made: menuBar.made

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
                id: menuBar
                anchors.fill: parent
                focus: true
                RootLayout { focus: true }
            }
        }
    }

    // A press outside a text field takes the focus out of it, so Space plays and pauses again.
    KeyboardFocus {
        id: keyboardFocus
        fallback: rootView
    }

    // The focus ring: around the control that the keyboard moved the focus to, wherever it
    // lies (also in dialogs and full-window pages), 2 pixels clear of what the control draws
    // (its background, without the insets). Text fields draw their own.
    Rectangle {
        id: focusRing
        objectName: "focusRing"
        readonly property Item target: keyboardFocus.ringTarget
        readonly property Item shape: target && target.background ? target.background : null
        readonly property real reach: 2 + border.width
        parent: target ? target : rootView
        visible: target !== null
        x: (shape ? shape.x : 0) - reach
        y: (shape ? shape.y : 0) - reach
        width: (shape ? shape.width : parent.width) + 2 * reach
        height: (shape ? shape.height : parent.height) + 2 * reach
        z: 1000
        color: "transparent"
        radius: shape && shape.radius !== undefined ? shape.radius + reach : 8
        border.width: 3
        border.color: Theme.secondary
    }

    PlaybackFailureBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        z: 10
    }

    // Made hidden while the catalogue loads: what follows waits until the view first shows.
    property bool _shown: false
    function _showFirst() {
        if (_shown || !visible)
            return
        _shown = true
        forceActiveFocus()
        StartupProbe.rootViewShown()
        StartupProbe.markNextFrame(Window.window, "root view on screen")
        // Later in this turn: the first section's page, made while the view completes, may
        // hold the gate longer (its rows) and must have had the chance to first.
        const window = Window.window
        Qt.callLater(() => StartupScanGate.releaseAfterNextFrame(window))
    }
    onVisibleChanged: _showFirst()
    Component.onCompleted: _showFirst()
}
