import QtQuick
import Sorvella

// The album's large cover: the first track's, square with rounded corners, opening full screen
// on a click; "No Tracks" for an album without tracks.
Item {
    id: hero
    objectName: "albumViewHero"

    property var pageState: null
    readonly property bool hasTracks: pageState !== null && pageState.trackCount > 0

    implicitHeight: width

    Text {
        anchors.centerIn: parent
        visible: !hero.hasTracks
        text: "No Tracks"
        font: Theme.font("bodyMedium")
        color: Theme.onSurface
    }
    TrackCoverArt {
        objectName: "albumViewCover"
        anchors.fill: parent
        visible: hero.hasTracks
        rounded: true
        media: hero.hasTracks ? hero.pageState.firstTrackMedia : undefined
    }
    // A click shows the cover over the whole window, and clears the selection as a click
    // anywhere else on the page's head block does.
    TapHandler {
        enabled: hero.hasTracks
        onTapped: {
            hero.pageState.clearSelection()
            CoverArtPages.openFullScreen(hero.pageState.firstTrackId)
        }
    }
    HoverHandler {
        enabled: hero.hasTracks
        cursorShape: Qt.PointingHandCursor
    }
    Accessible.role: hero.hasTracks ? Accessible.Button : Accessible.NoRole
    Accessible.name: "Album cover"
    Accessible.onPressAction: if (hero.hasTracks) CoverArtPages.openFullScreen(hero.pageState.firstTrackId)
}
