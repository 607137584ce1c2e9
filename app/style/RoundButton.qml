import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Controls.Material as M

// Icon buttons are known to screen readers by their tooltip when they show no text. The raised
// disc casts the flat shadow of this style.
M.RoundButton {
    id: control

    Accessible.name: text.length > 0 ? text : T.ToolTip.text

    background: RaisedSurface {
        implicitWidth: control.Material.buttonHeight
        implicitHeight: control.Material.buttonHeight
        radius: control.radius
        color: !control.enabled ? control.Material.buttonDisabledColor
            : control.checked || control.highlighted ? control.Material.highlightedButtonColor
            : control.Material.buttonColor
        elevation: control.enabled && color.a > 0 ? control.Material.elevation : 0

        Ripple {
            clipRadius: control.radius
            width: parent.width
            height: parent.height
            pressed: control.pressed
            anchor: control
            active: enabled && (control.down || control.visualFocus || control.hovered)
            color: control.Material.rippleColor
        }
        StateLayer {
            width: parent.width
            height: parent.height
            radius: control.radius
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control.Material.rippleColor
        }
    }
}
