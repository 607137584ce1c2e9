import QtQuick
import QtQuick.Controls
import Sorvella

// One section's navigator: its first page, and the pages pushed onto it.
StackView {
    id: navigator

    property string key

    function popToFirst() {
        if (depth > 1)
            pop(null)
    }

    // `page`: a Component or the URL of a QML file. Gives the pushed page.
    function pushPage(page, properties) {
        return push(page, properties || {})
    }

    initialItem: Shell.pageUrl(key).toString().length > 0 ? Shell.pageUrl(key) : placeholder

    Component {
        id: placeholder
        PlaceholderPage { title: Shell.label(navigator.key) }
    }

    Component.onCompleted: Shell.registerNavigator(key, navigator)
}
