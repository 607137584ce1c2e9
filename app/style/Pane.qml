import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material as M

// Panes raised by an elevation cast the flat shadow of this style.
M.Pane {
    id: control

    background: RaisedSurface {
        color: control.Material.backgroundColor
        radius: control.Material.elevation > 0 ? 2 : 0
        elevation: control.Material.elevation
    }
}
