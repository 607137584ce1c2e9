import QtQuick
import QtQuick.Controls
import Sorvella

// Five stars for a rating of 0 to 5: a star is filled up to `value`; unfilled stars are faint
// unless the pointer is over the row. A click on a star reports it through `starClicked`.
Row {
    id: rating
    objectName: "trackRating"

    property int value: 0
    readonly property bool hovered: hoveredStars > 0
    property int hoveredStars: 0
    signal starClicked(int star)

    Repeater {
        model: 5
        delegate: AbstractButton {
            id: star
            required property int index
            readonly property int stars: index + 1
            readonly property bool filled: rating.value >= stars
            objectName: "ratingStar" + stars
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            bottomPadding: 4
            Accessible.name: stars === 1 ? "1 star" : stars + " stars"
            onHoveredChanged: rating.hoveredStars += hovered ? 1 : -1
            onClicked: rating.starClicked(stars)
            contentItem: SymbolIcon {
                code: 0xF09A
                filled: star.filled
                size: 20
                color: Theme.onSurface
                opacity: rating.hovered || star.filled ? 1 : 0.125
            }
            background: Rectangle {
                radius: width / 2
                color: star.pressed ? Theme.withAlpha(Theme.onSurface, 0.12)
                                    : star.hovered ? Theme.withAlpha(Theme.onSurface, 0.06) : "transparent"
            }
        }
    }
}
