import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The equalizer: one gain slider per band of the effect, and "Reset". The values shown and set
// are the effect's own; the preset the page is made with is not read.
Page {
    id: page
    objectName: "equalizerControls"
    title: "Equalizer"
    background: Rectangle { color: Theme.surface }

    property equalizerPreset preset

    EqualizerControlsState { id: equalizer }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        Label {
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            font: Theme.font("titleLarge", 600, 24)
            color: Theme.onSurface
        }
    }

    FullScreenBusyIndicator {
        objectName: "equalizerBusy"
        anchors.fill: parent
        visible: !equalizer.ready
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: equalizer.ready
        contentWidth: width
        contentHeight: grid.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        GridLayout {
            id: grid
            x: 16
            width: scroller.width - 32
            columns: 3
            rowSpacing: 16
            columnSpacing: 0

            Repeater {
                model: equalizer.ready ? equalizer.bands : []
                delegate: Label {
                    textFormat: Text.PlainText
                    required property var modelData
                    required property int index
                    Layout.row: index
                    Layout.column: 0
                    objectName: "bandLabel"
                    text: modelData.label
                    color: Theme.onSurface
                }
            }
            Repeater {
                model: equalizer.ready ? equalizer.bands : []
                delegate: CompactSlider {
                    required property var modelData
                    required property int index
                    Layout.row: index
                    Layout.column: 1
                    Layout.fillWidth: true
                    objectName: "bandSlider"
                    Accessible.name: modelData.label
                    thumbRadius: 6
                    trackHeight: 8
                    from: equalizer.minDecibels
                    to: equalizer.maxDecibels
                    value: modelData.gain
                    onMoved: equalizer.setGain(index, value)
                }
            }
            Repeater {
                model: equalizer.ready ? equalizer.bands : []
                delegate: Label {
                    textFormat: Text.PlainText
                    required property var modelData
                    required property int index
                    Layout.row: index
                    Layout.column: 2
                    objectName: "bandGain"
                    text: modelData.gainText
                    color: Theme.onSurface
                }
            }
            TonalButton {
                objectName: "equalizerReset"
                Layout.row: equalizer.bands.length
                Layout.column: 0
                Layout.columnSpan: 3
                Layout.fillWidth: true
                text: "Reset"
                onClicked: equalizer.reset()
            }
        }
    }
}
