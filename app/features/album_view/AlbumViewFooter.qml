import QtQuick
import QtQuick.Layouts
import Sorvella

// The album's composers, performers, genres, labels and years, each kind under its caption.
Flow {
    id: footer
    objectName: "albumViewFooter"

    property var pageState: null

    spacing: 24
    Repeater {
        model: footer.pageState ? footer.pageState.footerBlocks : []
        delegate: AlbumViewMetdataAggregate {
            required property var modelData
            objectName: "albumViewFooter_" + modelData.extractor
            extractor: modelData.extractor
            caption: modelData.caption
            values: modelData.values
            textFont: Theme.font("labelLarge", 700)
            pageState: footer.pageState
            Item { Layout.preferredHeight: 4 }
        }
    }
}
