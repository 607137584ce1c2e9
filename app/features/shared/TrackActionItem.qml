import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// One entry of the track action menu: a leading icon (20 pixels, filled when asked), the label
// and an optional trailing icon (the check mark of a collection that holds the tracks).
MenuItem {
    id: item

    property int iconCode: 0
    property bool filledIcon: false
    property bool checkMark: false
    // An unmarked entry keeps the mark's room, so labels line up.
    property bool keepCheckRoom: false
    property string label

    text: label
    focusPolicy: Qt.NoFocus
    Accessible.name: label
    // A screen reader tells a marked collection from the others; the mark itself is drawn
    // below, so the style's own box stays away.
    checkable: keepCheckRoom
    checked: checkMark
    indicator: null

    contentItem: RowLayout {
        spacing: 12
        SymbolIcon {
            visible: item.iconCode !== 0
            code: item.iconCode
            filled: item.filledIcon
            size: 20
            color: Theme.onSurface
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: item.label
            font: Theme.font("bodyMedium")
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        SymbolIcon {
            objectName: "checkMark"
            visible: item.checkMark || item.keepCheckRoom
            code: 0xE5CA
            size: 20
            color: item.checkMark ? Theme.onSurface : "transparent"
        }
    }
}
