import QtQuick
import QtQuick.Controls
import Sorvella

// "Last FM": links a Last.fm account for scrobbling, and unlinks it.
SettingsSection {
    title: "Last FM"
    description: ["Connect your LastFM account to automatically scrobble your listening history."]

    LastFmSettingsState { id: lastFm }

    Column {
        width: parent.width

        ErrorMessageBox {
            objectName: "lastFmError"
            width: parent.width
            message: lastFm.errorMessage
        }
        Label {
            textFormat: Text.PlainText
            objectName: "lastFmStatus"
            text: lastFm.statusText
            color: Theme.onSurface
        }
        Item { width: 1; height: 8 }
        Button {
            objectName: "lastFmButton"
            text: lastFm.buttonLabel
            highlighted: true
            focusPolicy: Qt.NoFocus
            onClicked: lastFm.press()
        }
    }
}
