import QtQuick
import Sorvella

// A raised surface: its colour and corners, and a shadow for its elevation made of a few
// widening rings of the scheme's shadow colour below it. Plain rectangles draw alike in every
// scene graph (the software one draws no shader effects, so a blurred shadow would leave the
// surface itself undrawn) and cost the OpenGL one no pipeline of their own.
Rectangle {
    id: surface

    property real elevation: 0
    readonly property real spread: Math.min(8, Math.max(1, elevation / 2))
    readonly property real drop: Math.min(4, Math.max(0.5, elevation / 4))
    readonly property color shadowColour: Theme.withAlpha(Theme.shadow.a > 0 ? Theme.shadow : "black",
                                                          Theme.dark ? 0.16 : 0.07)

    Repeater {
        model: surface.elevation > 0 ? 3 : 0
        Rectangle {
            required property int index
            readonly property real margin: (index + 1) * surface.spread / 3
            z: -1
            x: -margin
            y: -margin + surface.drop
            width: surface.width + 2 * margin
            height: surface.height + 2 * margin
            radius: surface.radius + margin
            color: surface.shadowColour
        }
    }
}
