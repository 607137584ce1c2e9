import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Sorvella

// Input fields of the application theme: dense and filled with the surface-container colour,
// corners of radius 6, no border until focused (primary at 50 %, 2 wide); the hint at 14
// pixels in on-surface at 50 % stays inside the field.
T.TextField {
    id: control

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    font: Theme.font("bodyLarge", -1, 14)

    Accessible.name: placeholderText

    color: enabled ? Theme.onSurface : Theme.withAlpha(Theme.onSurface, 0.38)
    selectionColor: Theme.withAlpha(Theme.primary, 0.4)
    selectedTextColor: Theme.onSurface
    placeholderTextColor: Theme.withAlpha(Theme.onSurface, 0.5)
    verticalAlignment: TextInput.AlignVCenter

    cursorDelegate: CursorDelegate { }

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: Theme.font("bodyLarge", -1, 14)
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        renderType: control.renderType
        visible: !control.length && !control.preeditText
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
    }

    background: Rectangle {
        objectName: "fieldBackground"
        implicitWidth: 120
        implicitHeight: 40
        radius: 6
        color: Theme.surfaceContainer
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Theme.withAlpha(Theme.primary, 0.5) : "transparent"
    }
}
