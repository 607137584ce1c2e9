import QtQuick
import Sorvella

// The caption over an album figure or tag block: upper case, size 10, the lighter grey.
Text {
    textFormat: Text.PlainText
    property string caption

    text: caption.toUpperCase()
    font: Theme.font("labelSmall", 400, 10)
    color: Theme.lighterTextGray
}
