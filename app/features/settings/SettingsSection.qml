import QtQuick
import QtQuick.Controls
import Sorvella

// The frame of one setting: a line across the top, then the title and description lines beside
// the control (a third and two thirds of the width) from 600 pixels up, above it below that.
Item {
    id: section

    property string title
    property var description: []
    default property alias control: controlHolder.data

    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property bool wide: windowWidth >= 600
    readonly property real leftWidth: wide ? (width - 16) / 3 : width
    readonly property real rightWidth: wide ? width - 16 - leftWidth : width

    implicitHeight: divider.height + 16 + (wide ? Math.max(info.implicitHeight, controlHolder.implicitHeight)
                                                : info.implicitHeight + controlHolder.implicitHeight)

    Rectangle {
        id: divider
        width: parent.width
        height: 1
        color: Theme.divider
    }

    Column {
        id: info
        objectName: "sectionInfo"
        y: divider.height + 16
        width: section.leftWidth
        Label {
            textFormat: Text.PlainText
            objectName: "sectionTitle"
            width: parent.width
            text: section.title
            font: Theme.font("titleMedium", 600)
            color: Theme.onSurface
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8 }
        Repeater {
            model: section.description
            Label {
                textFormat: Text.PlainText
                required property string modelData
                width: info.width
                text: modelData
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
        }
        Item { width: 1; height: 16 }
    }

    Item {
        id: controlHolder
        objectName: "sectionControl"
        x: section.wide ? section.leftWidth + 16 : 0
        y: section.wide ? info.y : info.y + info.implicitHeight
        width: section.rightWidth
        implicitHeight: childrenRect.height
        height: implicitHeight
    }
}
