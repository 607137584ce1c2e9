import QtQuick
import QtQuick.Controls
import Sorvella

// A link that opens the album grid of a filter (an AlbumsFilter map), with its sort button and
// without year groups, on the nearest navigator (`navigator` when given).
CompactLink {
    id: link

    property var filter: ({})
    property StackView navigator: null

    onTapped: {
        const url = Shell.pageUrl("albumGrid")
        const target = navigator ? navigator : Shell.nearestNavigator(link)
        if (target && url.toString().length > 0)
            target.push(url, { title: link.text, filter: link.filter, showSortButton: true, groupByYear: false })
    }
}
