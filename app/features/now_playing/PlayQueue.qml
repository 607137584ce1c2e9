import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The play queue: one row per entry, addressed by its entry id. A row is dragged by its handle
// and dropped onto a gap between rows; swiped from the end towards the start it leaves the
// queue; tapped, it plays from its start. Rows of the current track are highlighted.
FocusScope {
    id: queue
    objectName: "playQueue"

    // Two-line list rows at the compact density: 72 less 8 pixels, 12 between the parts.
    readonly property real rowHeight: 64
    property alias model: queueModel
    // The page's keys: the list gives its current row the focus, and a row would take Space
    // as a tap of its own.
    property var keyHandler: null

    function clear() { queueModel.clear() }

    PlayQueueModel { id: queueModel }

    ListView {
        id: list
        objectName: "playQueueList"
        anchors.fill: parent
        clip: true
        focus: true
        model: queueModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: SwipeDelegate {
            id: row
            objectName: "queueRow_" + index

            required property int index
            required property string entryId
            required property string title
            required property string artist
            required property var media
            required property bool current

            width: ListView.view.width
            height: queue.rowHeight
            padding: 0
            focusPolicy: Qt.NoFocus
            Accessible.name: row.title
            z: handleArea.drag.active ? 2 : 1

            onClicked: queueModel.play(entryId)
            Keys.onPressed: (event) => {
                if ((queue.keyHandler && queue.keyHandler(event)) || event.key === Qt.Key_Space)
                    event.accepted = true
            }
            swipe.onCompleted: queueModel.remove(entryId)

            // Revealed while the row moves from the end towards the start.
            swipe.right: Rectangle {
                width: row.width
                height: row.height
                anchors.right: parent.right
                color: "#d32f2f"
                SymbolIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    code: 0xE92E
                    color: "white"
                }
            }

            background: Rectangle {
                color: row.current ? Theme.withAlpha(Theme.primary, 0.15)
                                   : row.hovered ? Theme.withAlpha(Theme.onSurface, 0.04) : Theme.surface
            }

            contentItem: Item {
                id: content
                readonly property color textColor: row.current ? Theme.onPrimaryContainer : Theme.onSurface

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    spacing: 12

                    TrackCoverArt {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        rounded: true
                        media: row.media
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: row.title
                            font: Theme.font("titleMedium", 600)
                            color: content.textColor
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: row.artist
                            font: Theme.font("bodyMedium")
                            color: content.textColor
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    SymbolIcon {
                        objectName: "dragHandle"
                        code: 0xE25D
                        color: Theme.onSurface
                        MouseArea {
                            id: handleArea
                            objectName: "dragHandleArea"
                            anchors.fill: parent
                            anchors.margins: -8
                            cursorShape: Qt.OpenHandCursor
                            preventStealing: true
                            drag.target: row
                            drag.axis: Drag.YAxis
                            drag.threshold: 2
                            property real startY: 0
                            onPressed: startY = row.y
                            onReleased: {
                                const center = row.y + row.height / 2
                                // The upper half of row k is gap k, its lower half gap k + 1.
                                const gap = Math.max(0, Math.min(list.count, Math.round(center / queue.rowHeight)))
                                const from = row.index
                                row.y = startY
                                queueModel.drop(from, gap)
                            }
                        }
                    }
                }
            }
        }
    }
}
