import QtQuick
import Sorvella

// The faint one-line message of a home section with nothing to show.
Item {
    id: view

    property string text

    implicitHeight: message.implicitHeight + 16

    Text {
        id: message
        textFormat: Text.PlainText
        objectName: "homeSectionEmptyText"
        x: 16
        width: view.width - 32
        text: view.text
        font: Theme.font("bodyMedium")
        color: Theme.onSurface
        opacity: 0.5
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
