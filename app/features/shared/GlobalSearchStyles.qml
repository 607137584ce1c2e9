import QtQuick
import Sorvella

// The two text styles of compact list rows (search results, track tiles): the title in the
// semi-bold large label style, the subtitle in the regular one in the lighter text grey.
QtObject {
    readonly property font titleFont: Theme.font("labelLarge", 600)
    readonly property font subtitleFont: Theme.font("labelLarge", 400)
    readonly property color subtitleColor: Theme.dark ? "#999999" : "#888888"
}
