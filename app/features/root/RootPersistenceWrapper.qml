import QtQuick
import Sorvella

// Restores the play queue once and always shows its child.
FocusScope {
    default property alias content: holder.data

    RootPersistence {}

    Item {
        id: holder
        anchors.fill: parent
    }
}
