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

    // The first page is made by a loader and then taken into the stack, which would make it in
    // one go: made with the application over several turns (at start-up, while the catalogue
    // loads), the page is made over several turns too, and the application shows once it is in.
    // Made at once otherwise.
    Loader {
        id: firstPage
        visible: false
        onLoaded: {
            if (navigator.depth === 0)
                navigator.push(item, {}, StackView.Immediate)
            else
                navigator.insert(0, item, {}, StackView.Immediate)
        }
    }

    Component {
        id: placeholder
        PlaceholderPage { title: Shell.label(navigator.key) }
    }

    Component.onCompleted: {
        const url = Shell.pageUrl(key).toString()
        if (url.length > 0)
            firstPage.source = url
        else
            firstPage.sourceComponent = placeholder
        Shell.registerNavigator(key, navigator)
    }
}
