import QtQuick
import Sorvella

// A flat cell of the preview grid: the highest surface container, or the surface.
Rectangle {
    objectName: "emptyCell"
    color: Theme.surfaceContainerHighest.valid ? Theme.surfaceContainerHighest : Theme.surface
}
