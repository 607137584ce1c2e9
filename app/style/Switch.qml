import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Controls.Material as M

// Switches: the toolkit's track and handle, the handle raised by the flat shadow of this style.
M.Switch {
    id: control

    Accessible.name: text

    indicator: Item {
        implicitWidth: 38
        implicitHeight: 32
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2

        Rectangle {
            width: parent.width
            height: 14
            radius: height / 2
            y: (parent.height - height) / 2
            color: !control.enabled ? control.Material.switchDisabledTrackColor
                : control.checked ? control.Material.switchCheckedTrackColor
                : control.Material.switchUncheckedTrackColor
        }

        RaisedSurface {
            id: handle
            width: 20
            height: 20
            radius: width / 2
            y: (parent.height - height) / 2
            x: Math.max(0, Math.min(parent.width - width, control.visualPosition * parent.width - width / 2))
            color: !control.enabled ? control.Material.switchDisabledHandleColor
                : control.checked ? control.Material.switchCheckedHandleColor
                : control.Material.switchUncheckedHandleColor
            elevation: 1
            Behavior on x {
                enabled: !control.pressed
                SmoothedAnimation { duration: 300 }
            }
        }

        Ripple {
            x: handle.x + (handle.width - width) / 2
            y: handle.y + (handle.height - height) / 2
            width: 28
            height: 28
            clipRadius: width / 2
            pressed: control.pressed
            anchor: control
            active: enabled && (control.down || control.visualFocus || control.hovered)
            color: control.checked ? control.Material.highlightedRippleColor : control.Material.rippleColor
        }
        StateLayer {
            x: handle.x + (handle.width - width) / 2
            y: handle.y + (handle.height - height) / 2
            width: 28
            height: 28
            radius: width / 2
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control.checked ? control.Material.highlightedRippleColor : control.Material.rippleColor
        }
    }
}
