import QtQuick
import QtQuick.Layouts
import Sorvella

// One line of text (line breaks shown as blanks), cut with an ellipsis; primary, or the style's
// own colour when it has an arrow, primary while hovered.
Item {
    id: link

    property string text
    property font textFont: Theme.font("bodyMedium")
    property color textColor: Theme.onSurface
    property bool showArrow: false
    signal tapped()

    Accessible.role: Accessible.Link
    Accessible.name: text.replace(/[\r\n]/g, " ")
    Accessible.onPressAction: link.tapped()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    readonly property color shownColor: mouse.containsMouse || !showArrow ? Theme.primary : textColor

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0
        Text {
            text: link.text.replace(/[\r\n]/g, " ")
            font: link.textFont
            color: link.shownColor
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
        SymbolIcon {
            visible: link.showArrow
            code: 0xE5CC
            size: (link.textFont.pixelSize > 0 ? link.textFont.pixelSize : 16) * 1.2
            color: Theme.primary
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.tapped()
    }
}
