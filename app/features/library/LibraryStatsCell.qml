import QtQuick
import Sorvella

// One cell of the library's tables: 8 above and below, 12 left and right when padded.
Text {
    textFormat: Text.PlainText
    property bool padded: false

    leftPadding: padded ? 12 : 0
    rightPadding: padded ? 12 : 0
    topPadding: 8
    bottomPadding: 8
    font: Theme.font("bodyMedium")
    color: Theme.onSurface
}
