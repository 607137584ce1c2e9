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

        // The error box: nothing while there is no message.
        Rectangle {
            objectName: "lastFmError"
            visible: lastFm.errorMessage.trim().length > 0
            width: parent.width
            height: visible ? errorText.implicitHeight + 16 : 0
            radius: 4
            color: Theme.error
            Label {
                id: errorText
                anchors.centerIn: parent
                width: parent.width - 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: lastFm.errorMessage
                color: Theme.onError
            }
        }
        Label {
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
