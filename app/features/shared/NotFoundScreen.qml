import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// "Album not found." with a way back.
Page {
    id: page
    objectName: "notFoundScreen"
    // The navigator the back button pops: the one the page lies in, unless given.
    property StackView navigator: StackView.view
    background: Rectangle { color: Theme.surface }
    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        AppBarBackButton {
            anchors.verticalCenter: parent.verticalCenter
            navigator: page.navigator
        }
    }
    Text {
        anchors.centerIn: parent
        text: "Album not found."
        font: Theme.font("titleLarge")
        color: Theme.onSurface
    }
}
