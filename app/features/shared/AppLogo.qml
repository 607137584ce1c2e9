import QtQuick
import Sorvella

// The application's logo at a size (both directions).
Item {
    id: logo
    property real size: 48
    property real radius: 0

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        source: "qrc:/Sorvella/resources/icon/icon_transparent.png"
        sourceSize: Qt.size(logo.size * 2, logo.size * 2)
        smooth: true
        mipmap: true
    }
}
