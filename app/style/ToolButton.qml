import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material as M

// Icon buttons are known to screen readers by their tooltip when they show no text. Where the
// toolkit's round ripple cannot be drawn, a round state layer shows hover, focus and press.
M.ToolButton {
    id: control

    Accessible.name: text.length > 0 ? text : T.ToolTip.text

    StateLayer {
        readonly property real side: Math.min(control.width, control.height)
        x: (control.width - width) / 2
        y: (control.height - height) / 2
        width: control.contentItem && control.contentItem.width > control.contentItem.height
               ? control.width : side
        height: side
        radius: side / 2
        active: control.enabled && (control.down || control.visualFocus || control.hovered)
        color: control.Material.rippleColor
    }
}
