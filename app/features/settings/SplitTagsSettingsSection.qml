import QtQuick
import QtQuick.Controls
import Sorvella

// "Tagging": grouping by album artist, splitting multi-valued tags, and the split characters.
SettingsSection {
    id: section
    title: "Tagging"
    description: ["Sorvella can treat certain tags as multi-valued tags, split by characters you can customize here."]

    SettingsState { id: settings }

    Column {
        width: parent.width
        LabeledCheckbox {
            objectName: "groupByAlbumArtist"
            anchors.left: parent.left
            label: "Group albums by album artist."
            value: settings.groupByAlbumArtist
            onToggled: (value) => settings.setGroupByAlbumArtist(value)
        }
        Item { width: 1; height: 8 }
        // As wide as its content, like the box above, so both boxes stand at the start; a label
        // longer than the column wraps.
        LabeledCheckbox {
            objectName: "splitTags"
            anchors.left: parent.left
            width: Math.min(parent.width, implicitWidth)
            label: "Treat artist, genre, composer, and performer as multi-valued split by special characters."
            value: settings.splitTags
            onToggled: (value) => settings.setSplitTags(value)
        }
        Item { width: 1; height: 4 }
        Label {
            text: "tag split characters"
            font: Theme.font("labelMedium")
            lineHeight: 2
            color: Theme.onSurface
        }
        TextField {
            id: splitCharacters
            objectName: "splitCharacters"
            width: parent.width
            placeholderText: settings.splitCharactersHint
            Accessible.name: "tag split characters"
            // The field keeps its own text while the page lives; the stored value only seeds it.
            text: settings.initialSplitCharacters
            onTextEdited: settings.editSplitCharacters(text)
            onEditingFinished: settings.flushSplitCharacters()
        }
        Label {
            objectName: "splitCharactersError"
            width: parent.width
            visible: text !== ""
            text: settings.splitCharactersError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("bodySmall")
            color: Theme.error
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
