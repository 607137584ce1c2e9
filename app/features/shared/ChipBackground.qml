import QtQuick
import Sorvella

// The theme's chip: a pill with a border in the primary colour at 12.5 % opacity; filled with
// `fill` (a selected chip's colour, or a hover overlay).
Rectangle {
    objectName: "chipBackground"
    property color fill: "transparent"
    property bool bordered: true

    radius: height / 2
    color: fill
    border.width: bordered ? 1 : 0
    border.color: Theme.withAlpha(Theme.primary, 0.125)
}
