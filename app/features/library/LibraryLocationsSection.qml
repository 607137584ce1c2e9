import QtQuick
import QtQuick.Controls
import Sorvella

// "Locations": the library folders with their delete buttons, and "Add Location".
SettingsSection {
    id: section
    objectName: "libraryLocationsSection"
    title: "Locations"
    description: ["Locations added here will be automatically monitored for files that are added, removed, or updated."]

    Column {
        width: section.rightWidth

        LibraryLocationsState { id: locationsState }

        LibraryLocationList {
            width: parent.width
            locations: locationsState.locations
            onDeleteLocation: id => locationsState.removeLocation(id)
        }
        Item { width: 1; height: 16 }
        Button {
            objectName: "addLocationButton"
            text: "Add Location"
            highlighted: true
            focusPolicy: Qt.NoFocus
            onClicked: locationsState.addLocation()
        }
    }
}
