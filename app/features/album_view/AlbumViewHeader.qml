import QtQuick
import QtQuick.Layouts
import Sorvella

// The album's title over its album artists and its other artists, as links.
ColumnLayout {
    id: header
    objectName: "albumViewHeader"

    property var pageState: null
    readonly property bool hasAlbumArtists: pageState !== null && pageState.albumArtists.length > 0

    spacing: 0

    Text {
        textFormat: Text.PlainText
        objectName: "albumViewTitle"
        Layout.fillWidth: true
        text: header.pageState ? header.pageState.title : ""
        wrapMode: Text.Wrap
        font: Theme.font("titleLarge", 800)
        color: Theme.onSurface
        // The page's heading, for screen readers too.
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    AlbumViewMetdataAggregate {
        Layout.fillWidth: true
        extractor: "albumArtists"
        values: header.pageState ? header.pageState.albumArtists : []
        textFont: Theme.font("titleLarge", 800)
        pageState: header.pageState
    }
    AlbumViewMetdataAggregate {
        Layout.fillWidth: true
        extractor: "artists"
        values: header.pageState ? header.pageState.artists : []
        textFont: header.hasAlbumArtists ? Theme.font("labelLarge", 700) : Theme.font("titleLarge", 800)
        pageState: header.pageState
    }
}
