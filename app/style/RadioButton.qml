import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material as M

// Where the toolkit's round ripple around the indicator cannot be drawn, a round state layer
// shows hover, focus and press.
M.RadioButton {
    id: control

    StateLayer {
        readonly property Item mark: control.indicator
        x: mark ? mark.x + (mark.width - width) / 2 : 0
        y: mark ? mark.y + (mark.height - height) / 2 : 0
        width: 28
        height: 28
        radius: width / 2
        active: control.enabled && (control.down || control.visualFocus || control.hovered)
        color: control.checked ? control.Material.highlightedRippleColor : control.Material.rippleColor
    }
}
