import QtQuick
import QtQuick.Controls
import Sorvella

// A link that opens the album grid of a filter, with its sort button and without year groups,
// on the nearest navigator.
CompactLink {
    id: link

    property var filter
    property StackView navigator: null

    onTapped: {
        const url = Shell.pageUrl("albumGrid")
        if (navigator && url.toString().length > 0)
            navigator.push(url, { title: link.text, filter: link.filter, showSortButton: true, groupByYear: false })
    }
}
