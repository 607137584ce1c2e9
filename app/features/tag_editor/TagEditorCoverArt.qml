import QtQuick
import QtQuick.Controls
import Sorvella

// The cover area: shows the first edited track's cover, and sets or removes the picture of
// the current tracks. "no art" without any edited track.
Item {
    id: area
    objectName: "tagEditorCoverArt"

    property TagEditorPageState editor
    readonly property var media: editor ? editor.coverMedia : null
    readonly property bool hasMedia: media !== null && media !== undefined
    // The track-art lookup answered with a file.
    readonly property bool hasArt: hasMedia && art.value !== undefined && art.value !== null

    Watch {
        id: art
        provider: area.hasMedia ? CoverArt.trackArtProvider : ""
        argument: area.hasMedia ? CoverArt.media(area.media.location, area.media.path) : undefined
    }

    Label {
        objectName: "noArt"
        anchors.centerIn: parent
        visible: !area.hasMedia
        text: "no art"
        color: Theme.onSurfaceVariant
    }

    TrackCoverArt {
        id: cover
        objectName: "tagEditorCover"
        anchors.fill: parent
        visible: area.hasMedia
        rounded: true
        media: area.hasMedia ? CoverArt.media(area.media.location, area.media.path) : undefined
    }
    MouseArea {
        anchors.fill: parent
        enabled: area.hasMedia
        cursorShape: Qt.PointingHandCursor
        onClicked: area.editor.pickPicture()
    }

    RoundButton {
        objectName: "coverArtButton"
        visible: area.hasMedia
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        focusPolicy: Qt.NoFocus
        highlighted: true
        readonly property string tooltip: area.hasArt ? "Remove picture" : "Choose picture"
        Accessible.name: tooltip
        ToolTip.visible: hovered
        ToolTip.text: tooltip
        ToolTip.delay: 500
        contentItem: SymbolIcon {
            code: area.hasArt ? 0xE872 : 0xE3F4
            filled: true
            size: 20
            color: Theme.onPrimary
        }
        onClicked: area.hasArt ? area.editor.removePicture() : area.editor.pickPicture()
    }
}
