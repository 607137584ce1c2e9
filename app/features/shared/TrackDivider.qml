import QtQuick
import Sorvella

// The line between track rows.
Rectangle {
    implicitHeight: 1
    height: 1
    color: Theme.dark ? "#202020" : "#f0f0f0"
}
