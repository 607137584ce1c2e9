import QtQuick
import Sorvella

// The album's large cover: the first track's, square with rounded corners; "No Tracks" for an
// album without tracks.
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
}
