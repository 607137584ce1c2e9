import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// An app bar of a page: the back button (when the page's navigator can go back), the title at
// the start, then the actions given as children, then the trailing gap of every app bar.
ToolBar {
    id: bar

    property string title
    property StackView navigator: null
    default property alias actions: actionRow.data

    implicitHeight: 56

    RowLayout {
        anchors.fill: parent
        spacing: 0
        AppBarBackButton { navigator: bar.navigator }
        Label {
            textFormat: Text.PlainText
            Layout.leftMargin: 16
            Layout.fillWidth: true
            text: bar.title
            elide: Text.ElideRight
            font: Theme.font("titleLarge", 600, 24)
            color: Theme.onSurface
        }
        RowLayout {
            id: actionRow
            spacing: 0
        }
        Item { implicitWidth: 8 }  // the trailing gap of every app bar
    }
}
