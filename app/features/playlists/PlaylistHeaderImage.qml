import QtQuick
import QtQuick.Controls
import Sorvella

// The collection's picture with a button that chooses one (jpg, jpeg or png) or removes it.
Item {
    id: cell
    objectName: "playlistHeaderImage"

    property PlaylistPageState page

    PlaylistImage {
        anchors.fill: parent
        playlistId: cell.page ? cell.page.playlistId : -1
    }

    RoundButton {
        objectName: "playlistImageButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        focusPolicy: Qt.NoFocus
        highlighted: true
        readonly property string tooltip: cell.page && cell.page.hasImage ? "Remove image" : "Choose image"
        Accessible.name: tooltip
        ToolTip.visible: hovered
        ToolTip.text: tooltip
        ToolTip.delay: 500
        contentItem: SymbolIcon {
            code: cell.page && cell.page.hasImage ? 0xF022 : 0xE43E
            filled: true
            size: 20
            color: Theme.onPrimary
        }
        onClicked: cell.page.hasImage ? cell.page.removeImage() : cell.page.chooseImage()
    }
}
