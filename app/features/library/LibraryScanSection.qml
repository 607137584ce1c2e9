import QtQuick
import Sorvella

// "Scanning": the scan buttons, the failures of the last scan and the progress.
SettingsSection {
    id: section
    objectName: "libraryScanSection"
    title: "Scanning"
    description: ["Rescan your library if tracks are added or removed."]

    LibraryScanControls { width: section.rightWidth }
}
