import QtQuick
import Sorvella

// The caption above a field control: the field's label in capitals.
Text {
    textFormat: Text.PlainText
    font: Theme.font("labelSmall", 500)
    color: Theme.onSurfaceVariant
    horizontalAlignment: Text.AlignLeft
    elide: Text.ElideRight
}
