import QtQuick
import Sorvella

// A row of `stars` filled stars, 12 pixels each; nothing for 0.
Row {
    id: rating
    objectName: "compactTrackRating"
    property int stars: 0

    Repeater {
        model: Math.max(0, rating.stars)
        delegate: SymbolIcon {
            code: 0xF09A
            filled: true
            size: 12
            color: Theme.onSurface
        }
    }
}
