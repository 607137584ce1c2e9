import QtQuick

// Hover, focus and press on a control, where the toolkit's ripple cannot show them: the software
// scene graph clips only to rectangles, and draws nothing of a ripple clipped to rounded
// corners or to a circle. There this plain rounded rectangle shows them instead; elsewhere the
// ripple does, and this stays hidden.
Rectangle {
    property bool active: false
    visible: active && GraphicsInfo.api === GraphicsInfo.Software
}
