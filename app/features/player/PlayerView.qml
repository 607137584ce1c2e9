import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The player bar under the content: the current track's cover, title and artist links, the
// seek bar and the transport buttons. It takes no space while nothing is current; a tap outside
// its links and buttons opens the now-playing view on the top-level navigator.
Item {
    id: view
    objectName: "playerView"

    readonly property bool medium: Window.width >= 600
    readonly property real coverSize: medium ? 128 : 104
    readonly property real rightMargin: medium ? 16 : 8
    // The free width in shares: 14 (medium) or 5 for the texts, 8 for the seek bar.
    readonly property real textShares: medium ? 14 : 5
    readonly property real shareWidth: Math.max(0, width - coverSize - controls.implicitWidth - 3 * row.spacing
                                                - rightMargin) / (textShares + 8)

    implicitHeight: bar.hasTrack ? coverSize : 0
    visible: bar.hasTrack

    PlayerBarState { id: bar }

    // `playerBoxDecoration`.
    Rectangle {
        anchors.fill: parent
        color: Theme.dark ? Theme.inverseOnSurface : Theme.surfaceContainerHighest
    }

    // A press anywhere on the bar outside its controls opens the queue; screen readers find it
    // as a button of its own.
    MouseArea {
        objectName: "playerViewTapArea"
        anchors.fill: parent
        onClicked: view.openNowPlaying()
        Accessible.role: Accessible.Button
        Accessible.name: "Now Playing"
        Accessible.onPressAction: view.openNowPlaying()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.rightMargin: view.rightMargin
        spacing: 12

        TrackCoverArt {
            Layout.preferredWidth: view.coverSize
            Layout.fillHeight: true
            media: bar.media
        }
        ColumnLayout {
            Layout.preferredWidth: view.shareWidth * view.textShares
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            spacing: 2
            CompactLink {
                objectName: "titleLink"
                Layout.fillWidth: true
                text: bar.title
                showArrow: true
                textFont: Theme.font(view.medium ? "titleMedium" : "titleSmall")
                onTapped: view.openAlbum()
            }
            CompactLink {
                objectName: "artistLink"
                Layout.fillWidth: true
                visible: view.medium
                text: bar.artist
                showArrow: true
                textFont: Theme.font("titleSmall", 300)
                onTapped: view.openArtist()
            }
        }
        PlayerTrackProgress {
            Layout.preferredWidth: view.shareWidth * 8
        }
        PlayerViewControls {
            id: controls
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        }
    }

    function topNavigator() {
        for (let p = view.parent; p; p = p.parent) {
            if (p.objectName === "globalNavigator") return p
        }
        return null
    }

    function openNowPlaying() {
        const navigator = topNavigator()
        if (navigator)
            navigator.push(String(Qt.resolvedUrl("../now_playing/NowPlaying.qml")), {}, StackView.Immediate)
    }

    // The album page of the track, once its album is known.
    function openAlbum() {
        if (!bar.albumLoaded) return
        const url = Shell.pageUrl("albumView")
        if (url.toString().length > 0) Shell.pushView(url, { album: bar.album })
    }

    // The albums of the track's artist, by year, newest first, without year groups or sort button.
    function openArtist() {
        if (!bar.albumLoaded) return
        const url = Shell.pageUrl("albumGrid")
        if (url.toString().length > 0) Shell.pushView(url, bar.artistPage())
    }
}
