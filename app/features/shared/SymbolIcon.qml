import QtQuick
import Sorvella

// A glyph of the Material Symbols font by code point: outlined (fill 0) or filled (fill 1);
// `sharp` takes the sharp font; `more` is the vertical three-dot icon. `weight` picks the
// outlined font's nearest drawn weight (the glyph strokes, not a synthesised bold).
Text {
    id: icon
    textFormat: Text.PlainText

    property int code: 0
    property bool filled: false
    property bool sharp: false
    property bool more: false
    property real size: 24
    property int weight: 400

    text: Theme.glyph(more ? 0xE5D4 : code)
    font.family: sharp ? Theme.symbolsSharp : Theme.symbols(filled, weight)
    font.pixelSize: size
    color: Theme.onSurface
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
    renderType: Text.QtRendering
}
