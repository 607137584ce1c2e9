import QtQuick
import Sorvella

// The cover of one track: `media` is `CoverArt.media(location, storedPath)`. Shows nothing but
// the card while the cover loads, fails or is missing.
CoverArtImage {
    id: cover

    property var media

    file: art.value !== undefined && art.value !== null ? art.value : ""

    Watch {
        id: art
        provider: CoverArt.trackArtProvider
        argument: cover.media
    }
}
