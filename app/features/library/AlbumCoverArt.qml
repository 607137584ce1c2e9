import QtQuick
import Sorvella

// The cover of an album: the cover of its first track; none for an album without tracks.
CoverArtImage {
    id: cover

    property var album

    rounded: true
    file: art.value !== undefined && art.value !== null ? art.value : ""

    Watch {
        id: art
        provider: CoverArt.albumArtProvider
        argument: cover.album
    }
}
