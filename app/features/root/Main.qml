import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import Sorvella

// The main window. The runner's engine creates it hidden; the app runner sets `started` and
// shows it, and the start-up shell with the application comes in. The size is the window
// restore's default, until that has run.
ApplicationWindow {
    id: window

    property bool started: false

    visible: false
    width: 1024
    height: 768
    title: "Sorvella"
    minimumWidth: 360
    minimumHeight: 320
    color: Theme.surface

    M.Material.theme: Theme.dark ? M.Material.Dark : M.Material.Light
    M.Material.primary: Theme.primary
    M.Material.accent: Theme.primary
    M.Material.background: Theme.surface
    M.Material.foreground: Theme.onSurface

    Behavior on color {
        ColorAnimation { duration: Theme.animationDuration }
    }

    Loader {
        anchors.fill: parent
        active: window.started
        focus: true
        sourceComponent: Component {
            StartupShell {
                child: Component { MusicApp {} }
            }
        }
    }
}
