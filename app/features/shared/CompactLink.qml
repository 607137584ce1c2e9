import QtQuick
import Sorvella

// One line of text (line breaks shown as blanks), cut with an ellipsis; primary, or the style's
// own colour when it has an arrow, primary while hovered. The arrow follows the text. Placed by
// hand rather than by a layout: tiles and rows make one per item in view.
Item {
    id: link

    property string text
    property font textFont: Theme.font("bodyMedium")
    property color textColor: Theme.onSurface
    property bool showArrow: false
    // The widest the link may grow, when its user sizes it to its text: the text is then laid
    // out once for that room, not again each time its own width follows a new text.
    property real room: -1
    signal tapped()

    readonly property string shownText: text.replace(/[\r\n]/g, " ")
    readonly property real arrowSize: (textFont.pixelSize > 0 ? textFont.pixelSize : 16) * 1.2
    readonly property real arrowPart: showArrow ? arrowSize : 0
    // Where the text ends: its own width, or the room it is cut to.
    readonly property real textEnd: Math.min(label.implicitWidth, label.width)

    Accessible.role: Accessible.Link
    Accessible.name: shownText
    Accessible.onPressAction: link.tapped()

    implicitWidth: label.implicitWidth + (showArrow ? arrowSize : 0)
    implicitHeight: Math.max(label.implicitHeight, showArrow ? arrowSize : 0)

    readonly property color shownColor: mouse.containsMouse || !showArrow ? Theme.primary : textColor

    Text {
        id: label
        objectName: "linkText"
        width: link.room >= 0 ? Math.max(0, link.room - link.arrowPart)
                              : Math.max(0, Math.min(implicitWidth, link.width - link.arrowPart))
        anchors.verticalCenter: parent.verticalCenter
        text: link.shownText
        textFormat: Text.PlainText
        font: link.textFont
        color: link.shownColor
        elide: Text.ElideRight
    }
    SymbolIcon {
        objectName: "linkArrow"
        visible: link.showArrow
        x: link.textEnd
        anchors.verticalCenter: parent.verticalCenter
        code: 0xE5CC
        size: link.arrowSize
        color: Theme.primary
    }

    // Only the text and its arrow react: the blank beside a short text belongs to what lies under
    // the link (the player bar's own area, a header row).
    MouseArea {
        id: mouse
        objectName: "linkArea"
        width: Math.min(link.width, link.textEnd + link.arrowPart)
        height: parent.height
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.tapped()
    }
}
