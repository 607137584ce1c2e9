import QtQuick
import Sorvella

// Watches the library folders while it exists (and scans them once per start); always shows
// its child unchanged.
FocusScope {
    default property alias content: holder.data

    FileWatchShellState {}

    Item {
        id: holder
        anchors.fill: parent
    }
}
