import QtQuick
import QtQuick.Controls
import Sorvella

// "Album Grid": the size of the album grids, from 0 to 6.
SettingsSection {
    title: "Album Grid"
    description: ["Adjust the way albums are displayed in grids."]

    SettingsState { id: settings }

    Column {
        width: parent.width
        Label {
            text: "Grid Size"
            font: Theme.font("titleMedium", 700)
            color: Theme.onSurface
        }
        Item { width: 1; height: 12 }
        MinimalSlider {
            objectName: "gridSize"
            Accessible.name: "Grid Size"
            width: parent.width
            trackHeight: 12
            from: 0
            to: 6
            stepSize: 1
            snapMode: Slider.SnapAlways
            value: settings.albumGridSize
            onMoved: settings.setAlbumGridSize(value)
        }
        Item { width: 1; height: 4 }
        Item {
            width: parent.width
            height: smaller.implicitHeight
            Label {
                id: smaller
                text: "Smaller"
                font: Theme.font("labelMedium", 400)
                color: Theme.onSurface
            }
            Label {
                anchors.right: parent.right
                text: "Larger"
                font: Theme.font("labelMedium", 400)
                color: Theme.onSurface
            }
        }
    }
}
