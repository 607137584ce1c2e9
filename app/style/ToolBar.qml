import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Sorvella

// App bars of the application theme: on the surface, without elevation, action icons in the
// primary colour.
T.ToolBar {
    id: control

    Material.elevation: 0
    Material.foreground: Theme.primary

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    spacing: 16
    font: Theme.font("titleLarge", 600, 24)

    background: Rectangle {
        objectName: "toolBarBackground"
        implicitHeight: 48
        color: Theme.surface

        layer.enabled: control.Material.elevation > 0
        layer.effect: ElevationEffect {
            elevation: control.Material.elevation
            fullWidth: true
        }
    }
}
