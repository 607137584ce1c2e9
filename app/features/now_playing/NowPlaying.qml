import QtQuick
import QtQuick.Controls
import Sorvella

// The now-playing page on the top-level navigator: it slides up from the bottom when opened
// (200 ms) and down again when closed (100 ms), then leaves the navigator.
FocusScope {
    id: page
    objectName: "nowPlaying"

    signal closed()

    function close() {
        if (!closing.running) closing.start()
    }

    DesktopNowPlaying {
        id: desktop
        width: page.width
        height: page.height
        y: page.height
        focus: true
        onCloseRequested: page.close()
    }

    NumberAnimation {
        id: opening
        target: desktop
        property: "y"
        to: 0
        duration: 200
        easing.type: Easing.InOutQuad
    }
    NumberAnimation {
        id: closing
        target: desktop
        property: "y"
        to: page.height
        duration: 100
        easing.type: Easing.InOutQuad
        onFinished: {
            page.closed()
            if (page.StackView.view) page.StackView.view.pop(StackView.Immediate)
        }
    }

    Component.onCompleted: {
        desktop.y = height > 0 ? height : 0
        opening.start()
        desktop.forceActiveFocus()
    }
}
