import QtQuick
import QtQuick.Layouts
import Sorvella

// The values of one tag kind of the album as links to their album grids, "•" between them,
// under an optional caption; nothing without values.
ColumnLayout {
    id: block
    objectName: "albumViewMetadataAggregate"

    // An AggregateExtractor name, the sorted values, the page state that makes the filters.
    property string extractor
    property var values: []
    property string caption
    property font textFont: Theme.font("labelLarge", 700)
    property var pageState: null

    visible: values.length > 0
    spacing: 0

    AlbumViewPropertyTitle {
        visible: block.caption.length > 0
        caption: block.caption
    }
    Flow {
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        spacing: 0
        Repeater {
            model: block.values
            delegate: Row {
                id: entry
                required property string modelData
                required property int index
                Text {
                    visible: entry.index > 0
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 8
                    rightPadding: 8
                    text: "•"
                    font: block.textFont
                    color: Theme.onSurface
                }
                CompactAlbumsLink {
                    objectName: "albumViewLink"
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData
                    textFont: block.textFont
                    filter: block.pageState ? block.pageState.linkFilter(block.extractor, entry.modelData) : ({})
                }
            }
        }
    }
}
