import QtQuick
import QtQuick.Controls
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
    readonly property real gap: 12
    // The free width in shares: 14 (medium) or 5 for the texts, 8 for the seek bar.
    readonly property real textShares: medium ? 14 : 5

    // The bar lays out so that nothing overlaps at any width. Everything fits in one row when the
    // texts keep a readable width beside a usable seek bar; else the seek bar goes under the texts
    // and buttons; else texts, buttons and seek bar take a row each. The volume slider is counted
    // as open at its widest, so opening it never changes the layout.
    readonly property real textMinimum: medium ? 120 : 96
    readonly property real seekMinimum: 200 + progress.timesWidth
    // The room right of the cover.
    readonly property real inner: Math.max(0, width - coverSize - gap - rightMargin)
    readonly property int rows: inner - 2 * gap - controls.widestWidth >= textMinimum + seekMinimum ? 1
                              : inner - gap - controls.widestWidth >= textMinimum ? 2 : 3
    readonly property real textsLeft: coverSize + gap
    // One row: the texts and the seek bar share what the buttons leave, the seek bar never going
    // below its minimum; the texts give way.
    readonly property real rowFree: Math.max(0, inner - 2 * gap - controls.width)
    readonly property real seekWidth: rows === 1 ? Math.max(seekMinimum, rowFree * 8 / (textShares + 8)) : inner
    readonly property real textWidth: rows === 1 ? Math.max(0, rowFree - seekWidth)
                                    : rows === 2 ? Math.max(0, inner - gap - controls.width) : inner

    readonly property real rowSpacing: 4
    readonly property real topRowHeight: rows === 3 ? texts.height : Math.max(texts.height, controls.height)
    readonly property real blockHeight: rows === 1 ? Math.max(texts.height, progress.height, controls.height)
                                      : rows === 2 ? topRowHeight + rowSpacing + progress.height
                                      : texts.height + controls.height + progress.height + 2 * rowSpacing
    readonly property real blockTop: (height - blockHeight) / 2

    implicitHeight: bar.hasTrack ? Math.max(coverSize, blockHeight) : 0
    visible: bar.hasTrack

    PlayerBarState { id: bar }

    // The bar's background.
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

    TrackCoverArt {
        width: view.coverSize
        height: view.height
        media: bar.media
    }

    // The links are as wide as their texts (at most the column), so the blank beside a short
    // title belongs to the bar.
    Column {
        id: texts
        objectName: "playerTexts"
        x: view.textsLeft
        y: view.rows === 1 ? (view.height - height) / 2 : view.blockTop + (view.topRowHeight - height) / 2
        width: view.textWidth
        spacing: 2
        CompactLink {
            objectName: "titleLink"
            width: Math.min(implicitWidth, texts.width)
            text: bar.title
            showArrow: true
            textFont: Theme.font(view.medium ? "titleMedium" : "titleSmall")
            onTapped: view.openAlbum()
        }
        CompactLink {
            objectName: "artistLink"
            width: Math.min(implicitWidth, texts.width)
            visible: view.medium
            text: bar.artist
            showArrow: true
            textFont: Theme.font("titleSmall", 300)
            onTapped: view.openArtist()
        }
    }
    PlayerTrackProgress {
        id: progress
        x: view.rows === 1 ? view.textsLeft + view.textWidth + view.gap : view.textsLeft
        y: view.rows === 1 ? (view.height - height) / 2 : view.blockTop + view.blockHeight - height
        width: view.seekWidth
    }
    PlayerViewControls {
        id: controls
        // Only a bar whose buttons have a row of their own can be short of room for the slider.
        volumeSliderWidth: Math.max(48, Math.min(widestVolumeSlider, view.inner - buttonsWidth))
        x: view.width - view.rightMargin - width
        y: view.rows === 1 ? (view.height - height) / 2
         : view.rows === 2 ? view.blockTop + (view.topRowHeight - height) / 2
         : view.blockTop + texts.height + view.rowSpacing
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
