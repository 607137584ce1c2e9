import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Sorvella

// Buttons of the application theme: corners of radius 6; filled buttons (not flat) in the
// large label style at 15 pixels, weight 400; flat (text) buttons in the large label style.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    topInset: 6
    bottomInset: 6
    padding: 12
    horizontalPadding: padding - 4
    spacing: 6
    font: flat ? Theme.font("labelLarge") : Theme.font("labelLarge", 400, 15)

    Accessible.name: text.length > 0 ? text : T.ToolTip.text

    icon.width: 24
    icon.height: 24
    icon.color: !enabled ? Material.hintTextColor
        : flat && highlighted ? Material.accentColor
        : highlighted ? Material.primaryHighlightedTextColor : Material.foreground

    Material.elevation: flat ? control.down || (enabled && control.hovered) ? 2 : 0
                             : control.down ? 8 : 2
    Material.background: flat ? "transparent" : undefined

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: !control.enabled ? control.Material.hintTextColor
            : control.flat && control.highlighted ? control.Material.accentColor
            : control.highlighted ? control.Material.primaryHighlightedTextColor : control.Material.foreground
    }

    background: RaisedSurface {
        objectName: "buttonBackground"
        implicitWidth: 64
        implicitHeight: control.Material.buttonHeight
        radius: 6
        color: !control.enabled ? control.Material.buttonDisabledColor
            : control.highlighted ? (control.checked ? control.Material.highlightedCheckedButtonColor
                                                     : control.Material.highlightedButtonColor)
            : control.Material.buttonColor

        // Without a colour there is nothing to cast a shadow: flat buttons stay flat.
        elevation: control.enabled && control.Material.buttonColor.a > 0 ? control.Material.elevation : 0

        Ripple {
            clipRadius: 6
            width: parent.width
            height: parent.height
            pressed: control.pressed
            anchor: control
            active: enabled && (control.down || control.visualFocus || control.hovered)
            color: control.flat && control.highlighted ? control.Material.highlightedRippleColor
                                                       : control.Material.rippleColor
        }
        StateLayer {
            width: parent.width
            height: parent.height
            radius: 6
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control.flat && control.highlighted ? control.Material.highlightedRippleColor
                                                       : control.Material.rippleColor
        }
    }
}
