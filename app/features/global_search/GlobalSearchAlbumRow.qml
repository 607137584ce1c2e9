import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// An album result: cover, title and artists; a tap opens the album, the play button plays it.
ItemDelegate {
    id: row
    objectName: "searchAlbum_" + (album ? album.title : "")

    property var album
    property GlobalSearchStyles styles
    signal opened()
    signal played()

    height: 56
    focusPolicy: Qt.NoFocus
    text: album ? album.title : ""
    Accessible.name: text
    onClicked: row.opened()

    contentItem: RowLayout {
        spacing: 16
        AlbumCoverArt {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            album: row.album
            rounded: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            spacing: 4
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.album ? row.album.title : ""
                font: row.styles.titleFont
                color: Theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.album ? row.album.allArtists.join(", ") : ""
                font: row.styles.subtitleFont
                color: row.styles.subtitleColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        CompactIconButton {
            objectName: "playAlbum"
            code: 0xE037
            iconSize: 24 * 0.8
            iconColor: Theme.onSurface
            Accessible.name: "Play"
            onClicked: row.played()
        }
    }
}
