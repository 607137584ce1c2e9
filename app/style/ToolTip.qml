import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material as M

// Tool tips show texts from the library (comments, titles): as plain text, never as markup
// that would lay out headings or fetch images.
M.ToolTip {
    id: control

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: control.Material.foreground
    }
}
