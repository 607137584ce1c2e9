import QtQuick
import QtQuick.Layouts
import Sorvella

// A caption and its value, left-aligned.
ColumnLayout {
    property string title
    property string value

    spacing: 2
    AlbumViewPropertyTitle {
        caption: parent.title
    }
    Text {
        textFormat: Text.PlainText
        text: parent.value
        font: Theme.font("bodyMedium", 700)
        color: Theme.onSurface
    }
}
