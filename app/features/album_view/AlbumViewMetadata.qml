import QtQuick
import Sorvella

// The album's figures: duration, bitrate, plays, format and size.
Flow {
    id: figures
    objectName: "albumViewMetadata"

    property var pageState: null

    spacing: 24
    Repeater {
        model: figures.pageState ? figures.pageState.figures : []
        delegate: MetadataItem {
            required property var modelData
            title: modelData.title
            value: modelData.value
        }
    }
}
